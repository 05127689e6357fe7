// What the find bar says about the number of matches.
#include "shell/gtk/window/find_bar.hpp"

#include <gtest/gtest.h>

namespace velomir::shell::gtk {
namespace {

TEST(FindBarCount, SaysHowManyMatchesInDutch) {
  const std::pair<unsigned, const char*> cases[] = {
      {0, "Geen treffers"}, {1, "1 treffer"},    {2, "2 treffers"},
      {3, "3 treffers"},    {999, "999 treffers"},
      // The engine stops counting at its limit.
      {1000, "Meer dan 999 treffers"},
  };
  for (const auto& [matches, text] : cases) EXPECT_EQ(match_count_text(matches), text) << matches;
}

}  // namespace
}  // namespace velomir::shell::gtk
