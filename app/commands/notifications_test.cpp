#include "app/commands/notifications.hpp"

#include <gtest/gtest.h>

namespace velomir::app::commands {
namespace {

std::string repeat(const std::string& unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// The cut comes first and counts what the page sent; the control characters go after,
// so a text full of them can come out shorter than the limit, never longer.
TEST(NotificationText, CutFirstThenDropControlCharacters) {
  const std::string rlo = "\xE2\x80\xAE";  // U+202E RIGHT-TO-LEFT OVERRIDE
  struct Case {
    std::string text;
    std::size_t limit;
    std::string shown;
  } cases[] = {
      {repeat("a", 100), 80, repeat("a", 80)},
      {"\x1B[31m" + repeat("a", 100), 80, "[31m" + repeat("a", 75)},
      {repeat("\x07", 79) + "ab", 80, "a"},
      {rlo + "gpj.exe", 160, "gpj.exe"},
      {"line one\nline two\ttabbed", 160, "line one\nline two\ttabbed"},
      {"a < b & c", 160, "a < b & c"},  // markup is the service's business
      {repeat("b", 159) + "\xC2\x85" + "X", 160, repeat("b", 159)},  // U+0085 (C1) is cut in, then dropped
  };
  for (const auto& c : cases) EXPECT_EQ(notification_text(c.text, c.limit), c.shown) << c.text;
}

}  // namespace
}  // namespace velomir::app::commands
