# The layers, enforced by the build (included last from the top-level CMakeLists.txt,
# once every target exists):
# - includes: check_layers.cmake runs before the layer libraries compile, whenever a
#   source or a rule changed, and fails the build on a forbidden include;
# - links: the app and everything below it must not reach a shell backend through its
#   link libraries; only the executable and the backends' own tests link one.

set(_velomir_layer_rules ${CMAKE_CURRENT_LIST_DIR}/layer_rules.cmake)
set(_velomir_layer_checker ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake)
include(${_velomir_layer_rules})

set(_velomir_layer_globs "")
foreach(_layer IN LISTS VELOMIR_LAYERS)
  foreach(_ext c cc cpp h hpp inl)
    list(APPEND _velomir_layer_globs "${PROJECT_SOURCE_DIR}/${_layer}/*.${_ext}")
  endforeach()
endforeach()
file(GLOB_RECURSE _velomir_layer_sources CONFIGURE_DEPENDS ${_velomir_layer_globs})

set(_velomir_layer_stamp ${CMAKE_CURRENT_BINARY_DIR}/layers_checked.stamp)
add_custom_command(
  OUTPUT ${_velomir_layer_stamp}
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${_velomir_layer_stamp}
          -P ${_velomir_layer_checker}
  DEPENDS ${_velomir_layer_sources} ${_velomir_layer_rules} ${_velomir_layer_checker}
  COMMENT "Checking the includes between layers"
  VERBATIM)
add_custom_target(velomir_layers ALL DEPENDS ${_velomir_layer_stamp})

foreach(_target velomir_url velomir_shell_core velomir_shell_acl velomir_shell_assets
                velomir_shell_gtk velomir_shell_chromium velomir_shell_chromium_core velomir_shell_fake
                velomir_config velomir_connect_core velomir_app_lib)
  if(TARGET ${_target})
    add_dependencies(${_target} velomir_layers)
  endif()
endforeach()

# Fails the configuration when `target` links, directly or through the targets it links,
# any of the targets after it.
function(velomir_forbid_links target)
  set(forbidden ${ARGN})
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link IN_LIST forbidden)
        message(FATAL_ERROR "${target} must not link ${link} (reached through ${current})")
      endif()
      list(APPEND queue ${link})
    endforeach()
  endwhile()
endfunction()

if(TARGET velomir_shell_gtk)
  set(_velomir_backends velomir_shell_gtk velomir_shell_fake velomir_gtk_services
      velomir_shell_gtk_assets PkgConfig::VELOMIR_GTK velomir_shell_chromium velomir_shell_chromium_core)
  foreach(_target velomir_app_lib velomir_shell velomir_config velomir_config_acl
                  velomir_config_assets velomir_connect_core)
    if(TARGET ${_target})
      velomir_forbid_links(${_target} ${_velomir_backends})
    endif()
  endforeach()
  # The app's unit tests run on the in-memory shell only.
  if(TARGET velomir_app_test)
    velomir_forbid_links(velomir_app_test velomir_shell_gtk velomir_gtk_services
                         velomir_shell_gtk_assets PkgConfig::VELOMIR_GTK velomir_shell_chromium
                         velomir_shell_chromium_core)
  endif()
endif()

if(VELOMIR_BUILD_TESTS)
  add_test(NAME velomir_layers.SourceTreeKeepsItsLayers
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${_velomir_layer_checker})
  add_test(NAME velomir_layers.CheckerRefusesForbiddenIncludes
           COMMAND ${CMAKE_COMMAND} -DCHECKER=${_velomir_layer_checker}
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/layer_fixtures
                   -P ${CMAKE_CURRENT_LIST_DIR}/tests/check_layers_test.cmake)
  set_tests_properties(velomir_layers.SourceTreeKeepsItsLayers
                       velomir_layers.CheckerRefusesForbiddenIncludes PROPERTIES LABELS layers)
endif()
