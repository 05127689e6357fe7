// The end-to-end tests' main: gtest's, with the engine table applied to every test.
#include <gtest/gtest.h>

#include "tests/e2e/engine_scope.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(
      velomir::e2e::engine_scope_listener(velomir::e2e::test_engine()).release());
  return RUN_ALL_TESTS();
}
