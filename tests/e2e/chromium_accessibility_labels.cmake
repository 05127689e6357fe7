# Read by ctest: the Chromium engine's accessibility tests are both "e2e" (with the rest of
# the suite) and "chromium" (this engine's own).
set_tests_properties(${velomir_chromium_accessibility_e2e_test_TESTS} PROPERTIES LABELS "e2e;chromium")
