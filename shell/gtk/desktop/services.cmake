# The GTK backend's two native services (desktop notifications over D-Bus, URL opener
# through GIO's default handlers) and their tests against a private dbus-daemon, our own
# notification server and a test default handler (tests/fixtures).
# Included from shell/gtk/CMakeLists.txt; paths are relative to this file so it works
# from any including project.

find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::VELOMIR_GIO)
  pkg_check_modules(VELOMIR_GIO REQUIRED IMPORTED_TARGET gio-2.0)
endif()

set(_velomir_repo_root "${CMAKE_CURRENT_LIST_DIR}/../../..")
cmake_path(NORMAL_PATH _velomir_repo_root)

add_library(velomir_gtk_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/notification_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_opener.cpp)
target_include_directories(velomir_gtk_services PUBLIC ${_velomir_repo_root})
target_link_libraries(velomir_gtk_services PUBLIC velomir_base PkgConfig::VELOMIR_GIO)
target_compile_features(velomir_gtk_services PUBLIC cxx_std_20)

if(VELOMIR_BUILD_TESTS)
  # The notification tests need the fixture server; tests/fixtures defines it. The target
  # is resolved when the build system is generated, so the order of inclusion is free.
  set(_velomir_services_tests
    velomir_gtk_notification_test:notification_service_test.cpp
    velomir_gtk_notification_no_bus_test:notification_service_no_bus_test.cpp
    velomir_gtk_url_opener_test:url_opener_test.cpp)
  foreach(_entry IN LISTS _velomir_services_tests)
    string(REPLACE ":" ";" _parts "${_entry}")
    list(GET _parts 0 _target)
    list(GET _parts 1 _source)
    add_executable(${_target} ${CMAKE_CURRENT_LIST_DIR}/${_source})
    target_link_libraries(${_target} PRIVATE velomir_gtk_services velomir_test_fixtures GTest::gtest)
    target_compile_definitions(${_target} PRIVATE
      VELOMIR_TEST_NOTIFICATION_SERVER="$<TARGET_FILE:velomir-test-notification-server>"
      VELOMIR_TEST_SETUP_XDG="${_velomir_repo_root}/tests/fixtures/handler/setup-xdg.sh")
    add_dependencies(${_target} velomir-test-notification-server)
    # Every test runs in a process of its own: GIO settles the session bus and the XDG
    # folders once per process. The timeout is only a safety net for a call that blocks
    # (these tests finish in a second or two).
    gtest_discover_tests(${_target} PROPERTIES TIMEOUT 60 LABELS gtk_services)
  endforeach()
endif()
