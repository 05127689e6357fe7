# Read by ctest: the Chromium window-life tests are both "e2e" and "chromium".
set_tests_properties(${velomir_chromium_window_life_e2e_test_TESTS} PROPERTIES LABELS "e2e;chromium")
