// The zoom ladder behind Ctrl +, Ctrl − and Ctrl 0.
#include "shell/zoom_ladder.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

TEST(ZoomLadder, StepsLikeABrowserAndStopsAtItsEnds) {
  struct Case {
    double current;
    ZoomChange change;
    double expected;
  };
  const Case cases[] = {
      {1.0, ZoomChange::in, 1.1},    {1.1, ZoomChange::in, 1.25},  {1.0, ZoomChange::out, 0.9},
      {0.9, ZoomChange::out, 0.8},   {0.5, ZoomChange::out, 0.3},  {2.5, ZoomChange::in, 3.0},
      // Clamped at both ends.
      {3.0, ZoomChange::in, 3.0},    {0.3, ZoomChange::out, 0.3},
      // A level between two steps (set some other way) goes to the next one either way.
      {1.05, ZoomChange::in, 1.1},   {1.05, ZoomChange::out, 1.0},
      // Stored as a float by the engine: 0.67 comes back as 0.6700000166893005.
      {0.6700000166893005, ZoomChange::in, 0.75}, {0.6700000166893005, ZoomChange::out, 0.5},
      // Out of range: back inside.
      {5.0, ZoomChange::out, 3.0},   {0.1, ZoomChange::in, 0.3},
      {2.0, ZoomChange::reset, 1.0}, {0.3, ZoomChange::reset, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(next_zoom_level(c.current, c.change), c.expected)
        << c.current << " change " << static_cast<int>(c.change);
  }
}

TEST(ZoomLadder, InThenOutReturnsToTheStart) {
  for (double start = 0.3; start <= 3.0;) {
    double up = next_zoom_level(start, ZoomChange::in);
    if (up == start) break;  // top of the ladder
    EXPECT_DOUBLE_EQ(next_zoom_level(up, ZoomChange::out), start);
    start = up;
  }
}

}  // namespace
}  // namespace velomir::shell
