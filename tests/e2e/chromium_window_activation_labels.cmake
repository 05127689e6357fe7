# Read by ctest: the Chromium window-activation tests are both "e2e" and "chromium".
set_tests_properties(${velomir_chromium_window_activation_e2e_test_TESTS} PROPERTIES LABELS "e2e;chromium")
