// Other programs on a test desktop: a plain window of "another application", and a
// window manager for the tests that need one (minimizing is a request to the window
// manager; without one nothing minimizes).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/harness.hpp"

namespace velomir::e2e {

class PlainWindow {
 public:
  // Maps a window titled `title`; id() is empty if it did not appear.
  PlainWindow(const Desktop& desktop, const std::string& title);
  const std::string& id() const { return id_; }

 private:
  std::unique_ptr<Process> process_;
  std::string id_;
};

class WindowManager {
 public:
  // Starts openbox on the desktop's display; failure() is empty once it manages the
  // screen, and says why not otherwise.
  explicit WindowManager(const Desktop& desktop);
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  std::unique_ptr<Process> process_;
  std::optional<std::string> failure_;
};

// The window's ICCCM state as the window manager set it: "Normal", "Iconic" (minimized)
// or "Withdrawn"; empty when it has none.
std::string wm_state(const Desktop& desktop, const std::string& window);
// "IsViewable", "IsUnMapped" or "IsUnviewable", as xwininfo reports the map state.
std::string map_state(const Desktop& desktop, const std::string& window);

}  // namespace velomir::e2e
