// The window's size and state as remembered between runs, the same file for both Linux
// engines ($XDG_STATE_HOME/<identifier>/window-<label>.state, "key=value" lines), so
// either opens the window as the other left it. Reading trusts nothing: a missing,
// damaged or hostile file gives the defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velomir::shell::files {

struct WindowState {
  int width = 0;  // the window's size when it was last neither maximized nor full screen
  int height = 0;
  bool maximized = false;
  bool full_screen = false;
};

// The file is four short lines; anything much longer is not one of ours.
inline constexpr std::size_t kMaxWindowStateFileSize = 4096;

// The state a file holds; nullopt when the text is not a well-formed state (then the
// window starts with its defaults).
std::optional<WindowState> parse_window_state(std::string_view text);
std::string serialize_window_state(const WindowState& state);

// Where the state of the window `label` is kept.
std::string window_state_file(const std::string& identifier, const std::string& label);

}  // namespace velomir::shell::files
