// The window's size and state as remembered between runs: a small text file of
// "key=value" lines. Reading it trusts nothing: a missing, damaged or hostile file
// gives the defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velomir::shell::gtk {

struct WindowState {
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool full_screen = false;
};

struct Size {
  int width;
  int height;
};

// The state a file holds; nullopt when the text is not a well-formed state (then the
// window starts with its defaults).
std::optional<WindowState> parse_window_state(std::string_view text);
std::string serialize_window_state(const WindowState& state);

// A remembered size made to fit: no smaller than `minimum`, no larger than `screen`
// (when the screen's size is known) but never below the minimum.
Size fit_window_size(Size remembered, Size minimum, std::optional<Size> screen);

}  // namespace velomir::shell::gtk
