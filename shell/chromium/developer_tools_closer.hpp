// Keeps Chromium's developer tools shut when the user didn't ask for them. Chromium has
// no switch for that, and the profile preference that forbids them
// (devtools.availability = 2) also refuses the controller's own Target.attachToTarget
// ("Not allowed"). So their windows are closed as they open: the DevTools front end is a
// page target with a devtools:// address (F12, Ctrl+Shift+I, the menu's "Inspect").
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "shell/chromium/devtools_connection.hpp"

namespace velomir::shell::chromium {

// True for the address of Chromium's developer tools front end.
bool is_developer_tools_address(const std::string& url);

class DeveloperToolsCloser {
 public:
  // Turns target discovery on (Target.setDiscoverTargets with Chromium's default filter)
  // and closes every developer tools target from then on, including one that is open.
  explicit DeveloperToolsCloser(DevToolsConnection& connection);
  DeveloperToolsCloser(const DeveloperToolsCloser&) = delete;
  DeveloperToolsCloser& operator=(const DeveloperToolsCloser&) = delete;

 private:
  void close_if_developer_tools(const nlohmann::json& target_info);

  DevToolsConnection& connection_;
  Subscription created_;
  Subscription changed_;
};

}  // namespace velomir::shell::chromium
