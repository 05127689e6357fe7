#include "app/commands/notifications.hpp"

#include <gtest/gtest.h>

namespace velomir::app::commands {
namespace {

std::string repeat(const std::string& unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(FirstCodePoints, CutsCodePointsNotBytes) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {repeat("a", 100), 80, repeat("a", 80)},
      {repeat("b", 160), 160, repeat("b", 160)},
      {repeat("b", 161), 160, repeat("b", 160)},
      {repeat("\xF0\x9F\x8E\x89", 80), 80, repeat("\xF0\x9F\x8E\x89", 80)},  // 80 emoji stay whole
      {repeat("\xF0\x9F\x8E\x89", 81), 80, repeat("\xF0\x9F\x8E\x89", 80)},
      {repeat("\xC3\xA9", 90), 80, repeat("\xC3\xA9", 80)},
      {"", 80, ""},
      {"short", 80, "short"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_code_points(c.text, c.limit), c.expected);
}

}  // namespace
}  // namespace velomir::app::commands
