# Read by ctest: the Chromium closing tests are both "e2e" and "chromium".
set_tests_properties(${velomir_chromium_closing_e2e_test_TESTS} PROPERTIES LABELS "e2e;chromium")
