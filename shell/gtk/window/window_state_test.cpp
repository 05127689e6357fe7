// A remembered window size fitted to the screen and the window's minimum.
#include "shell/gtk/window/window_state.hpp"

#include <gtest/gtest.h>

namespace velomir::shell::gtk {
namespace {

TEST(WindowStateFit, KeepsTheMinimumAndTheScreen) {
  struct Case {
    Size remembered;
    std::optional<Size> screen;
    int width, height;
  };
  const Size minimum{360, 560};
  const Case cases[] = {
      {{900, 700}, Size{1920, 1080}, 900, 700},
      {{100, 100}, Size{1920, 1080}, 360, 560},     // below the minimum
      {{5000, 4000}, Size{1920, 1080}, 1920, 1080},  // larger than the screen
      {{5000, 4000}, std::nullopt, 5000, 4000},      // screen unknown
      {{900, 700}, Size{320, 480}, 360, 560},        // a screen below the minimum
  };
  for (const Case& c : cases) {
    Size fitted = fit_window_size(c.remembered, minimum, c.screen);
    EXPECT_EQ(fitted.width, c.width) << c.remembered.width;
    EXPECT_EQ(fitted.height, c.height) << c.remembered.height;
  }
}

}  // namespace
}  // namespace velomir::shell::gtk
