# Read by ctest: the Chromium engine's download tests are both "e2e" (with the rest of the
# suite) and "chromium" (this engine's own).
if(NOT "${velomir_chromium_downloads_e2e_test_TESTS}" STREQUAL "")
  set_tests_properties(${velomir_chromium_downloads_e2e_test_TESTS} PROPERTIES LABELS "e2e;chromium")
endif()
