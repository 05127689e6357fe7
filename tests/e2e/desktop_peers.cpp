#include "tests/e2e/desktop_peers.hpp"

#include <sstream>

namespace velomir::e2e {

PlainWindow::PlainWindow(const Desktop& desktop, const std::string& title)
    : process_(std::make_unique<Process>(
          std::vector<std::string>{fixture_binary("x11-plain-window"), title}, desktop.environment(),
          desktop.home())) {
  // The fixture prints the id only once the window is mapped.
  eventually([&] {
    std::string out = process_->stdout_text();
    if (out.find('\n') == std::string::npos) return false;
    id_ = out.substr(0, out.find('\n'));
    return true;
  }, std::chrono::seconds(10));
}

WindowManager::WindowManager(const Desktop& desktop) {
  int status = 0;
  run({"sh", "-c", "command -v openbox"}, desktop.environment(), &status);
  if (status != 0) {
    failure_ = "openbox is not installed (apt-get install openbox): minimizing needs a window manager";
    return;
  }
  // The desktop's XDG folders are private and empty; openbox needs the system's own
  // configuration and theme, or it gives up after starting.
  Environment env = desktop.environment();
  env["XDG_CONFIG_DIRS"] = "/etc/xdg";
  env["XDG_DATA_DIRS"] = "/usr/local/share:/usr/share";
  process_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"}, env,
                                       desktop.home());
  // A window manager announces itself on the root window once it manages the screen.
  bool managing = eventually([&] {
    std::string check = run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, desktop.environment());
    return check.find("window id") != std::string::npos;
  }, std::chrono::seconds(10), std::chrono::milliseconds(100));
  if (!managing || !process_->running()) failure_ = "openbox did not start: " + process_->stderr_text();
}

std::string wm_state(const Desktop& desktop, const std::string& window) {
  std::istringstream lines(desktop.window_property(window, "WM_STATE"));
  const std::string key = "window state: ";
  for (std::string line; std::getline(lines, line);) {
    auto at = line.find(key);
    if (at != std::string::npos) return line.substr(at + key.size());
  }
  return "";
}

std::string map_state(const Desktop& desktop, const std::string& window) {
  std::istringstream lines(run({"xwininfo", "-id", window}, desktop.environment()));
  const std::string key = "Map State: ";
  for (std::string line; std::getline(lines, line);) {
    auto at = line.find(key);
    if (at != std::string::npos) return line.substr(at + key.size());
  }
  return "";
}

}  // namespace velomir::e2e
