# Read by ctest: the Chromium engine's permission and print tests are "e2e" and "chromium".
set_tests_properties(${velomir_chromium_permissions_e2e_test_TESTS} PROPERTIES LABELS "e2e;chromium")
set_tests_properties(${velomir_chromium_printing_e2e_test_TESTS} PROPERTIES LABELS "e2e;chromium")
