// "main" opens as the user left it: its size, and whether it was maximized or full
// screen, kept in the window's state file (the WebKit engine's own). That file is the
// one source of truth: Chromium's own memory of the app window's placement is not used
// (see engine_launch). Chromium tells nothing when its window changes, so each resize
// of the page's frame has the window's bounds asked anew, and the last ones known are
// written when the window closes, whichever way it closes.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/chromium/devtools_connection.hpp"
#include "shell/chromium/window_state_file.hpp"

namespace velomir::shell::chromium {

struct ChromiumWindow;

class WindowGeometry {
 public:
  // Reads what `file` remembers; `minimum` is the least size a remembered one becomes.
  WindowGeometry(std::string file, std::optional<std::pair<int, int>> minimum);

  // The state to open with; nullopt at the first start (or after a damaged file).
  const std::optional<RememberedWindowState>& remembered() const { return remembered_; }
  // Chromium's bounds of the window (Browser.Bounds): a normal window's size is kept as
  // the one to come back to; maximized and full screen keep the size under them.
  void take_bounds(const nlohmann::json& bounds);
  // Writes the last state known; nothing when none is (then the next start opens as the
  // first did). Once only: after the window has closed nothing newer can come.
  void save();
  // Saves once the page target of `session` is gone: its window has closed (its close
  // button, Ctrl+W, a close the page allowed), and the app's record of it goes with it.
  void save_when_detached(DevToolsConnection& connection, std::string session);

 private:
  Subscription detached_;
  std::string file_;
  std::optional<RememberedWindowState> remembered_;
  std::optional<RememberedWindowState> current_;
  bool saved_ = false;
};

// Gives the window its remembered maximized or full-screen state, and keeps its
// geometry current from now on.
void watch_window_geometry(ChromiumWindow& window, WindowGeometry& geometry);

// The geometry of the app's window that remembers its own (its "main"), if it has one.
WindowGeometry* remembered_geometry(ChromiumWindow& window);

}  // namespace velomir::shell::chromium
