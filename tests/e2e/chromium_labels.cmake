# Read by ctest after every test list: the Chromium engine's own end-to-end tests and the
# Chromium run of every other end-to-end binary (its "<binary>_on_chromium_TESTS") are
# both "e2e" (with the rest of the suite) and "chromium" (this engine's).
set(velomir_chromium_lists velomir_chromium_engine_e2e_test_TESTS)
get_cmake_property(velomir_known_variables VARIABLES)
foreach(variable IN LISTS velomir_known_variables)
  if(variable MATCHES "^velomir_.*_on_chromium_TESTS$")
    list(APPEND velomir_chromium_lists ${variable})
  endif()
endforeach()
foreach(list IN LISTS velomir_chromium_lists)
  if(NOT "${${list}}" STREQUAL "")
    set_tests_properties(${${list}} PROPERTIES LABELS "e2e;chromium")
  endif()
endforeach()
