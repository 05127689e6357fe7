// The end-to-end tests' main: gtest's, with the engine table applied to every test.
// VELOMIR_TEST_ENGINE_TABLE=off runs the table's tests too, to see whether one of them
// now passes on the suite's engine and can leave the table.
#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/e2e/engine_scope.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* table = std::getenv("VELOMIR_TEST_ENGINE_TABLE");
  if (!table || std::string_view(table) != "off") {
    testing::UnitTest::GetInstance()->listeners().Append(
        velomir::e2e::engine_scope_listener(velomir::e2e::test_engine()).release());
  }
  return RUN_ALL_TESTS();
}
