// Every target Chromium makes is attached paused (auto-attach, flatten), so nothing of
// it runs before the controller has looked at it: the app window Chromium opened at
// start becomes the app's window "main"; a new window one of the app's windows decided
// to open becomes an app window (app_windows); any other page (a second start on the
// profile, "open in browser", a window the app has no place for, a tab of Chromium's
// right-click menu, whose link opens the app's way instead) is a stranger, closed,
// and its requests never leave (Chromium may start a window's first navigation itself,
// paused or not); workers run on.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/chromium/devtools_connection.hpp"
#include "shell/chromium/target_sessions.hpp"

namespace velomir::shell::chromium {

struct ChromiumApp;

class TargetRoster {
 public:
  // `blank_page`: the address the app window opens on, by which it is known.
  TargetRoster(ChromiumApp& app, DevToolsConnection& connection, std::string blank_page);
  TargetRoster(const TargetRoster&) = delete;
  TargetRoster& operator=(const TargetRoster&) = delete;

  // A page target (and so a main frame) that is no window of the app's.
  bool is_stranger(const std::string& target_id) const { return strangers_.count(target_id) > 0; }

 private:
  void created(const nlohmann::json& target_info);
  void attached(const AttachedTarget& target);
  void detached(const nlohmann::json& params);
  // Lets a target we don't drive run, and leaves it.
  void release(const AttachedTarget& target);

  ChromiumApp& app_;
  DevToolsConnection& connection_;
  const std::string blank_page_;
  std::set<std::string> strangers_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace velomir::shell::chromium
