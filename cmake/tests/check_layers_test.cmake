# The layer checker against small trees: a tree that keeps the rules passes; the same
# tree with one file added fails exactly when that file's include crosses a forbidden
# edge, and the failure names the file.
#
#   cmake -DCHECKER=<check_layers.cmake> -DWORK_DIR=<scratch folder> -P check_layers_test.cmake

if(NOT CHECKER OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECKER and WORK_DIR are required")
endif()

# The headers every case may point at, and sources using only permitted edges.
set(_headers
  base/result.hpp url/url.hpp shell/shell.hpp shell/acl/registry.hpp
  shell/gtk/core/webkit_app.hpp shell/gtk/core/renderer.hpp shell/fake/fake_shell.hpp
  config/app_config.hpp icons/app_icon.hpp app/connect.hpp
  app/test_support/local_http_server.hpp tests/fixtures/temp_dir.hpp tests/e2e/harness.hpp)
set(_permitted
  "url/url.cpp|base/result.hpp"
  "shell/acl/registry.cpp|url/url.hpp"
  "shell/acl/registry.cpp|shell/shell.hpp"
  "shell/gtk/app/application.cpp|shell/acl/registry.hpp"
  "shell/gtk/app/application.cpp|shell/gtk/core/webkit_app.hpp"
  "shell/gtk/services_test.cpp|tests/fixtures/temp_dir.hpp"
  "shell/fake/app.cpp|shell/shell.hpp"
  "shell/assets/server_test.cpp|config/app_config.hpp"
  "config/app_config.cpp|shell/acl/registry.hpp"
  "app/run.cpp|config/app_config.hpp"
  "app/run.cpp|icons/app_icon.hpp"
  "app/connect_test.cpp|shell/fake/fake_shell.hpp"
  "app/connect_test.cpp|app/test_support/local_http_server.hpp"
  "app/test_support/app_on_fake.cpp|shell/fake/fake_shell.hpp"
  "app/main.cpp|app/connect.hpp"
  "bench/machine_notes.cpp|shell/gtk/core/renderer.hpp"
  "tests/e2e/window_test.cpp|app/connect.hpp"
  "tests/e2e/policy_test.cpp|shell/gtk/core/webkit_app.hpp")

# name | file added | include line | expected: pass or fail
set(_cases
  "app_to_gtk|app/navigation_guard.cpp|#include \"shell/gtk/core/webkit_app.hpp\"|fail"
  "app_to_gtk_angle|app/run2.cpp|#include <shell/gtk/core/webkit_app.hpp>|fail"
  "app_to_fake_outside_tests|app/commands/printing.cpp|#include \"shell/fake/fake_shell.hpp\"|fail"
  "app_to_test_support_outside_tests|app/connect.cpp|#include \"app/test_support/local_http_server.hpp\"|fail"
  "app_test_to_gtk|app/window_test.cpp|#include \"shell/gtk/core/webkit_app.hpp\"|fail"
  "shell_to_gtk|shell/ipc.cpp|#include \"shell/gtk/core/webkit_app.hpp\"|fail"
  "shell_to_gtk_relative|shell/acl/grant.cpp|#include \"../gtk/core/webkit_app.hpp\"|fail"
  "shell_to_fake|shell/responder.cpp|#include \"shell/fake/fake_shell.hpp\"|fail"
  "shell_to_config|shell/acl/grant.cpp|#include \"config/app_config.hpp\"|fail"
  "shell_to_app|shell/task_pool.cpp|#include \"app/connect.hpp\"|fail"
  "base_to_url|base/span.hpp|#include \"url/url.hpp\"|fail"
  "url_to_shell|url/host.cpp|#include \"shell/shell.hpp\"|fail"
  "config_to_gtk|config/app_config.cpp|#include \"shell/gtk/core/renderer.hpp\"|fail"
  "config_to_app|config/app_config.cpp|#include \"app/connect.hpp\"|fail"
  "gtk_to_app|shell/gtk/window.cpp|#include \"app/connect.hpp\"|fail"
  "gtk_to_fake|shell/gtk/window.cpp|#include \"shell/fake/fake_shell.hpp\"|fail"
  "fake_to_gtk|shell/fake/window.cpp|#include \"shell/gtk/core/webkit_app.hpp\"|fail"
  "fake_to_config|shell/fake/window.cpp|#include \"config/app_config.hpp\"|fail"
  "icons_to_shell|icons/app_icon.cpp|#include \"shell/shell.hpp\"|fail"
  "bench_to_gtk_internals|bench/launch.cpp|#include \"shell/gtk/core/webkit_app.hpp\"|fail"
  "demo_to_app|demo/demo_server.cpp|#include \"app/connect.hpp\"|fail"
  "app_to_shell|app/run.cpp|#include \"shell/acl/registry.hpp\"|pass"
  "app_test_to_fake|app/commands/notify_test.cpp|#include \"shell/fake/fake_shell.hpp\"|pass"
  "relative_within_layer|app/commands/table.cpp|#include \"../connect.hpp\"|pass"
  "system_header|app/run3.cpp|#include <gtest/gtest.h>|pass"
  "unknown_header|shell/ipc2.cpp|#include \"httplib.h\"|pass")

function(write_tree root)
  file(REMOVE_RECURSE "${root}")
  foreach(header IN LISTS _headers)
    file(WRITE "${root}/${header}" "#pragma once\n")
  endforeach()
  foreach(entry IN LISTS _permitted)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 source)
    list(GET parts 1 include)
    file(APPEND "${root}/${source}" "#include \"${include}\"\n")
  endforeach()
endfunction()

# Runs the checker on `root`; sets <prefix>_code and <prefix>_output.
function(check root prefix)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECKER}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${prefix}_code "${code}" PARENT_SCOPE)
  set(${prefix}_output "${out}${err}" PARENT_SCOPE)
endfunction()

set(_failures "")

write_tree("${WORK_DIR}/permitted")
check("${WORK_DIR}/permitted" base)
if(NOT base_code EQUAL 0)
  list(APPEND _failures "the permitted tree was refused:\n${base_output}")
endif()

foreach(case IN LISTS _cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 source)
  list(GET parts 2 line)
  list(GET parts 3 expected)
  set(root "${WORK_DIR}/${name}")
  write_tree("${root}")
  file(APPEND "${root}/${source}" "${line}\n")
  check("${root}" result)
  if(expected STREQUAL "fail")
    string(FIND "${result_output}" "${source} includes" named)
    if(result_code EQUAL 0)
      list(APPEND _failures "${name}: ${source} with ${line} passed")
    elseif(named EQUAL -1)
      list(APPEND _failures "${name}: the failure doesn't name ${source}:\n${result_output}")
    endif()
  elseif(NOT result_code EQUAL 0)
    list(APPEND _failures "${name}: ${source} with ${line} was refused:\n${result_output}")
  endif()
endforeach()

# A folder the build enters must have a layer.
write_tree("${WORK_DIR}/unlayered_folder")
file(WRITE "${WORK_DIR}/unlayered_folder/tools/CMakeLists.txt" "")
file(WRITE "${WORK_DIR}/unlayered_folder/tools/tool.cpp" "#include \"app/connect.hpp\"\n")
check("${WORK_DIR}/unlayered_folder" unlayered)
if(unlayered_code EQUAL 0)
  list(APPEND _failures "unlayered_folder: a built folder without a layer passed")
endif()

if(_failures)
  string(REPLACE ";" "\n" report "${_failures}")
  message(FATAL_ERROR "${report}")
endif()
list(LENGTH _cases count)
message(STATUS "layer checker: ${count} cases and the permitted tree behave")
