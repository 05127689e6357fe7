// A remembered window size made to fit the screen; the state itself is the Linux
// engines' shared file (shell/files/window_state.hpp).
#pragma once

#include <optional>

namespace velomir::shell::gtk {

struct Size {
  int width;
  int height;
};

// A remembered size made to fit: no smaller than `minimum`, no larger than `screen`
// (when the screen's size is known) but never below the minimum.
Size fit_window_size(Size remembered, Size minimum, std::optional<Size> screen);

}  // namespace velomir::shell::gtk
