#include "shell/gtk/window/window_state.hpp"

#include <algorithm>

namespace velomir::shell::gtk {

Size fit_window_size(Size remembered, Size minimum, std::optional<Size> screen) {
  Size fitted = remembered;
  if (screen) {
    fitted.width = std::min(fitted.width, screen->width);
    fitted.height = std::min(fitted.height, screen->height);
  }
  fitted.width = std::max(fitted.width, minimum.width);
  fitted.height = std::max(fitted.height, minimum.height);
  return fitted;
}

}  // namespace velomir::shell::gtk
