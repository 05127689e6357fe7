// Flatten-mode sessions with targets: their messages share the browser's pipe, marked
// with the session's id, so one connection drives every window and popup.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "shell/chromium/devtools_connection.hpp"
#include "shell/chromium/protocol_message.hpp"

namespace velomir::shell::chromium {

// What Target.attachedToTarget tells about a new session.
struct AttachedTarget {
  SessionId session;
  std::string target_id;
  std::string type;       // "page", "iframe", "worker", ...
  std::string url;
  std::string opener_id;  // the target that opened it (a popup's opener); empty if none
  bool waiting_for_debugger = false;  // paused until Runtime.runIfWaitingForDebugger
};

Result<AttachedTarget> attached_target(const nlohmann::json& params);

// Target.attachToTarget with flatten: true.
void attach_to_target(DevToolsConnection& connection, const std::string& target_id,
                      std::function<void(Result<SessionId>)> done);

// Target.setAutoAttach with flatten: true, from the browser or from a target's session:
// every new target there gets a session of its own (Target.attachedToTarget on
// `session`). With `paused`, new targets wait for Runtime.runIfWaitingForDebugger, so
// their set-up is in place before their first script runs.
void auto_attach(DevToolsConnection& connection, const SessionId& session, bool paused,
                 DevToolsConnection::Reply done);

}  // namespace velomir::shell::chromium
