/*
 * Turns attach events and replies into typed sessions, and sends the commands that ask for them.
 * Both commands use flatten mode, where a session's messages travel over the same connection,
 * marked with its id. A missing session id becomes an error here, so callers never get an empty
 * one.
 */
#include "shell/chromium/target_sessions.hpp"

#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium {

Result<AttachedTarget> attached_target(const nlohmann::json& params) {
  const std::string session = string_field(params, "sessionId");
  const nlohmann::json& info = object_field(params, "targetInfo");
  if (session.empty()) return fail("Target.attachedToTarget without a session");
  AttachedTarget target{SessionId(session), string_field(info, "targetId"), string_field(info, "type"),
                        string_field(info, "url"), string_field(info, "openerId"), false};
  auto waiting = params.find("waitingForDebugger");
  // An absent or non-boolean flag reads as false.
  target.waiting_for_debugger = waiting != params.end() && waiting->is_boolean() && waiting->get<bool>();
  if (target.target_id.empty()) return fail("Target.attachedToTarget without a target id");
  return target;
}

void attach_to_target(DevToolsConnection& connection, const std::string& target_id,
                      std::function<void(Result<SessionId>)> done) {
  // The session is known only once the reply comes, so the result goes to done from there.
  connection.send("Target.attachToTarget", {{"targetId", target_id}, {"flatten", true}},
                  [done = std::move(done)](Result<nlohmann::json> answer) {
                    if (!answer) return done(answer.error());
                    const std::string session = string_field(answer.value(), "sessionId");
                    if (session.empty()) return done(fail("Target.attachToTarget gave no session"));
                    done(SessionId(session));
                  });
}

// With paused true, new targets wait until Runtime.runIfWaitingForDebugger is sent to their
// session, so the handler of Target.attachedToTarget has to let them go.
void auto_attach(DevToolsConnection& connection, const SessionId& session, bool paused,
                 DevToolsConnection::Reply done) {
  connection.send(session, "Target.setAutoAttach",
                  {{"autoAttach", true}, {"waitForDebuggerOnStart", paused}, {"flatten", true}}, std::move(done));
}

}  // namespace velomir::shell::chromium
