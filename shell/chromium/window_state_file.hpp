// The window's remembered size and state (shell/files/window_state.hpp, the file the
// WebKit engine keeps too), read and written by this engine.
#pragma once

#include <optional>
#include <string>

#include "base/result.hpp"
#include "shell/files/window_state.hpp"

namespace velomir::shell::chromium {

using RememberedWindowState = files::WindowState;

// What the file holds; nullopt when there is none worth having (not a plain file, too
// large, or not a state).
std::optional<RememberedWindowState> read_window_state_file(const std::string& path);
// Written beside the old file and renamed over it, its folder made when missing.
Result<void> write_window_state_file(const std::string& path, const RememberedWindowState& state);

}  // namespace velomir::shell::chromium
