/*
 * Starts Chromium with its output going to a log file and turns its callback-driven DevTools
 * connection into calls a test can write one after another. launch() brings together the
 * executable, the log and the running process; the constructor then hooks up the close report and
 * puts the connection on the loop's GLib context. From there call() sends a command and runs the
 * loop until the answer is in, and attach_to_page() is built from two such calls. EventLog
 * collects events as the connection delivers them, for a test to look at between turns of the
 * loop.
 */
#include "shell/chromium/e2e/controlled_chromium.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "shell/chromium/chromium_executable.hpp"
#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium::e2e {

LaunchSettings test_settings(const std::string& profile_dir, const std::string& title) {
  LaunchSettings settings;
  settings.profile_dir = profile_dir;
  settings.window_class = kWindowClass;
  // The launch test reads this back from the page as rgb(27, 43, 60), which is 0x1b, 0x2b and
  // 0x3c, so the two change together.
  settings.background = "#1b2b3c";
  settings.title = title;
  settings.width = 900;
  settings.height = 700;
  return settings;
}

Result<std::unique_ptr<ControlledChromium>> ControlledChromium::launch(ProtocolLoop& loop,
                                                                       const VirtualDesktop& desktop,
                                                                       LaunchSettings settings) {
  auto program = find_chromium_from_environment();
  if (!program) return program.error();
  std::string log_path = desktop.folder() + "/chromium-XXXXXX.log";
  // mkstemps() writes the unique name over the six X's in log_path itself; the 4 is the length of
  // the ".log" suffix it must leave alone.
  const int log = mkstemps(log_path.data(), 4);
  if (log < 0) return fail("cannot make a log file in " + desktop.folder());
  close(log);
  auto running = launch_chromium(LaunchRequest{program.value(), settings, desktop.environment(), log_path});
  if (!running) return running.error();
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<ControlledChromium>(
      new ControlledChromium(loop, std::move(settings), std::move(running.value()), log_path));
}

ControlledChromium::ControlledChromium(ProtocolLoop& loop, LaunchSettings settings, RunningChromium running,
                                       std::string log_path)
    : loop_(loop), settings_(std::move(settings)), running_(std::move(running)), log_path_(std::move(log_path)) {
  // The handler holds `this`, which stays valid because the object is neither copied nor moved:
  // launch() hands it out by pointer.
  running_.connection->on_closed([this](const Error& why) {
    closed_because_ = why.message;
    ++closed_reports_;
  });
  // Made after the close handler is set, so that an end of the pipe noticed by the loop finds the
  // handler in place.
  watch_ = std::make_unique<GlibConnectionWatch>(*running_.connection, loop_.context());
}

Result<nlohmann::json> ControlledChromium::call(const std::string& method, nlohmann::json params,
                                                const SessionId& session) {
  // Empty means no answer yet, which is different from an answer that is itself an error; the
  // error is passed on to the caller as it came.
  std::optional<Result<nlohmann::json>> answer;
  connection().send(session, method, std::move(params), [&answer](Result<nlohmann::json> outcome) {
    answer = std::move(outcome);
  });
  if (!loop_.run_until([&] { return answer.has_value(); })) return fail(method + ": no answer before the deadline");
  return std::move(*answer);
}

Result<SessionId> ControlledChromium::attach_to_page() {
  auto targets = call("Target.getTargets");
  if (!targets) return targets.error();
  for (const auto& info : targets.value()["targetInfos"]) {
    if (string_field(info, "type") != "page") continue;
    // With flatten on, the session's messages share this one pipe and are told apart by session
    // id, which is what lets call() take a session.
    auto attached = call("Target.attachToTarget", {{"targetId", string_field(info, "targetId")}, {"flatten", true}});
    if (!attached) return attached.error();
    return SessionId(string_field(attached.value(), "sessionId"));
  }
  return fail("Chromium shows no page target");
}

// Reads the log anew at each call, so it gives what has been written so far; a log that cannot be
// opened gives an empty string.
std::string ControlledChromium::output() const {
  std::ifstream in(log_path_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// events_ is declared before subscription_, so it exists before the first event can arrive and
// outlives the subscription that writes to it.
EventLog::EventLog(DevToolsConnection& connection, const std::string& method, const SessionId& session)
    : subscription_(connection.subscribe(session, method, [this](const nlohmann::json& params) {
        events_.push_back(params);
      })) {}

}  // namespace velomir::shell::chromium::e2e
