/*
 * Runs window_at over a table of window lists and bounds, and compares its answers with the
 * expected id or nullopt.
 */
#include "shell/chromium/window_place.hpp"

#include <gtest/gtest.h>

namespace velomir::shell::chromium {
namespace {

TEST(WindowPlace, TheOneWindowAtChromiumsBoundsIsFoundAtAnyScale) {
  struct Case {
    const char* name;
    std::vector<XWindowPlace> places;
    ChromiumBounds bounds;
    std::optional<XWindowId> found;
  };
  // The rows are variations on this window: twice the scale doubles its four numbers (10 to 20,
  // 1004 to 2008), and the scale that must be refused multiplies them by ten.
  const XWindowPlace main{11, 10, 20, 1004, 743};
  const XWindowPlace beside{12, 400, 300, 500, 400};
  const std::vector<Case> cases = {
      {"alone", {main}, {10, 20, 1004, 743}, 11},
      {"among others", {beside, main}, {10, 20, 1004, 743}, 11},
      {"a pixel off", {main}, {11, 19, 1004, 744}, 11},
      {"at twice the scale", {{13, 20, 40, 2008, 1486}}, {10, 20, 1004, 743}, 13},
      {"same size elsewhere", {{14, 300, 20, 1004, 743}}, {10, 20, 1004, 743}, std::nullopt},
      {"two in one place", {main, {15, 10, 20, 1004, 743}}, {10, 20, 1004, 743}, std::nullopt},
      {"none of Chromium's", {}, {10, 20, 1004, 743}, std::nullopt},
      {"no bounds", {main}, {0, 0, 0, 0}, std::nullopt},
      {"a scale no screen has", {{16, 100, 200, 10040, 7430}}, {10, 20, 1004, 743}, std::nullopt},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the row's name has to be in the failure
    // message.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(window_at(c.places, c.bounds), c.found);
  }
}

}  // namespace
}  // namespace velomir::shell::chromium
