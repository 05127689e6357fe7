# Read by ctest: the page-permission tests of the Chromium glue are "e2e" and "chromium".
set_tests_properties(${velomir_chromium_page_permissions_e2e_test_TESTS} PROPERTIES LABELS "e2e;chromium")
