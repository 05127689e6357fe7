// The real Chromium as the tests drive it: launched the way the app launches it (with
// the switches the tests must add), its pipe run by the tests' loop.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "shell/chromium/e2e/protocol_loop.hpp"
#include "shell/chromium/e2e/virtual_desktop.hpp"
#include "shell/chromium/glib_connection_watch.hpp"
#include "shell/chromium/launch.hpp"

namespace velomir::shell::chromium::e2e {

inline constexpr const char* kWindowClass = "VeloMir";

// The settings of a test window on `profile_dir`.
LaunchSettings test_settings(const std::string& profile_dir, const std::string& title = "VeloMir test");

class ControlledChromium {
 public:
  // Finds Chromium as the app does and starts it on `desktop`; its output goes to a log
  // file in the desktop's folder.
  static Result<std::unique_ptr<ControlledChromium>> launch(ProtocolLoop& loop, const VirtualDesktop& desktop,
                                                            LaunchSettings settings);
  ControlledChromium(const ControlledChromium&) = delete;
  ControlledChromium& operator=(const ControlledChromium&) = delete;

  DevToolsConnection& connection() { return *running_.connection; }
  ChromiumProcess& process() { return running_.process; }
  const LaunchSettings& settings() const { return settings_; }

  // A command, answered through the loop.
  Result<nlohmann::json> call(const std::string& method, nlohmann::json params = nlohmann::json::object(),
                              const SessionId& session = {});
  // The pipe's end as the connection reported it, once; nullopt while it is open.
  const std::optional<std::string>& closed_because() const { return closed_because_; }
  int closed_reports() const { return closed_reports_; }
  // A flatten-mode session with the (first) page target.
  Result<SessionId> attach_to_page();
  // What Chromium wrote to its standard output and error.
  std::string output() const;

 private:
  ControlledChromium(ProtocolLoop& loop, LaunchSettings settings, RunningChromium running, std::string log_path);

  ProtocolLoop& loop_;
  LaunchSettings settings_;
  RunningChromium running_;
  std::string log_path_;
  std::optional<std::string> closed_because_;
  int closed_reports_ = 0;
  // Before the connection goes, so that the loop never touches a closed pipe's numbers.
  std::unique_ptr<GlibConnectionWatch> watch_;
};

// Every event of one method (and session) since it was made.
class EventLog {
 public:
  EventLog(DevToolsConnection& connection, const std::string& method, const SessionId& session = {});
  const std::vector<nlohmann::json>& events() const { return events_; }

 private:
  std::vector<nlohmann::json> events_;
  Subscription subscription_;
};

}  // namespace velomir::shell::chromium::e2e
