// The command line that starts Chromium as VeloMir's engine: one app window on a blank
// page, its own profile, controlled over the DevTools pipe only, and none of Chromium's
// own first-run, sign-in, sync, extension or update machinery.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace velomir::shell::chromium {

struct WindowPosition {
  int x = 0;
  int y = 0;
};

struct LaunchSettings {
  // --user-data-dir: an absolute folder of the app's own, never Chromium's default
  // profile (a second Chromium on a profile hands its window to the one running there).
  std::string profile_dir;
  // The class part of the windows' WM_CLASS, which desktops match with the desktop entry.
  std::string window_class;
  // The blank page the window opens on, until the controller navigates it.
  std::string background = "#ffffff";
  std::string title;
  // Chromium's whole window, including the title bar it draws itself.
  int width = 1180;
  int height = 820;
  std::optional<WindowPosition> position;
  // More switches ("--name" or "--name=value"), after VeloMir's own.
  std::vector<std::string> extra_switches;
};

// The arguments after the program's path. `as_root` adds --no-sandbox, without which
// Chromium refuses to start as root; it is never passed otherwise. Errors name the
// setting that can't be turned into a command line.
Result<std::vector<std::string>> chromium_arguments(const LaunchSettings& settings, bool as_root);

}  // namespace velomir::shell::chromium
