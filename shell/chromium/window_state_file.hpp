// The window's size and state as remembered between runs, in the file the WebKit engine
// keeps too ($XDG_STATE_HOME/<identifier>/window-<label>.state, "key=value" lines), so
// either engine opens the window as the other left it. Reading trusts nothing: a
// missing, damaged or hostile file gives the defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velomir::shell::chromium {

struct RememberedWindowState {
  int width = 0;  // the window's size when it was last neither maximized nor full screen
  int height = 0;
  bool maximized = false;
  bool full_screen = false;
};

// nullopt when the text is not a well-formed state.
std::optional<RememberedWindowState> parse_remembered_window_state(std::string_view text);
std::string serialize_remembered_window_state(const RememberedWindowState& state);

std::string window_state_file(const std::string& identifier, const std::string& label);

// What the file holds; nullopt when there is none worth having (not a plain file, too
// large, or not a state).
std::optional<RememberedWindowState> read_window_state_file(const std::string& path);
// Written beside the old file and renamed over it, its folder made when missing.
Result<void> write_window_state_file(const std::string& path, const RememberedWindowState& state);

}  // namespace velomir::shell::chromium
