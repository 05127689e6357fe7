#include "shell/chromium/script_setup.hpp"

#include "shell/chromium/bridge_binding.hpp"
#include "shell/chromium/bridge_script.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/close_keys.hpp"
#include "shell/chromium/input_reports.hpp"
#include "shell/chromium/input_world.hpp"
#include "shell/chromium/target_sessions.hpp"
#include "shell/chromium/window_opening.hpp"

namespace velomir::shell::chromium {

namespace {

// The scripts every page of the app gets before its own, in every frame: the bridge
// object (Chromium's own, over a binding), then the plug-ins'.
std::string page_scripts(const ChromiumApp& app) {
  std::string scripts;
  if (app.context.config.with_global_bridge) scripts = bridge_script() + "\n";
  for (const auto& plugin : app.plugins) {
    std::string script = plugin->page_script();
    if (!script.empty()) scripts += script + "\n";
  }
  return scripts;
}

void set_up_frame(ChromiumWindow& window, const AttachedTarget& attached) {
  auto app = window.chromium_app();
  if (!app) return;
  auto frame = std::make_unique<ScriptTarget>();
  frame->session = attached.session;
  frame->target_id = attached.target_id;
  ScriptTarget& target = *frame;
  window.frames[attached.session.value()] = std::move(frame);
  watch_script_target(window, target);
  watch_frame_targets(window, target);
  // Ctrl+Q and Ctrl+W in the frame close as anywhere else in the window.
  watch_frame_close_keys(window, target);
  SetupCommands commands = script_setup_commands(*app);
  commands.push_back(attach_frames_command());
  // In the order sent: the frame runs once its set-up is in place. A frame whose set-up
  // fails runs without it, and so without a way to the bridge.
  commands.push_back({"Runtime.runIfWaitingForDebugger", nlohmann::json::object()});
  for (auto& [method, params] : commands) window.send_to(target.session, method, std::move(params));
}

}  // namespace

SetupCommands script_setup_commands(const ChromiumApp& app) {
  SetupCommands commands = {
      {"Page.enable", nlohmann::json::object()},
      {"Runtime.enable", nlohmann::json::object()},
      {"Runtime.addBinding", {{"name", kInputBinding}, {"executionContextName", kInputWorld}}},
      {"Page.addScriptToEvaluateOnNewDocument", {{"source", input_world_script()}, {"worldName", kInputWorld}}},
  };
  // Before the page's scripts: every new window it opens is one of Chromium's popups.
  for (auto& command : window_opening_commands()) commands.push_back(std::move(command));
  if (app.context.config.with_global_bridge) commands.push_back({"Runtime.addBinding", {{"name", kBridgeBinding}}});
  const std::string scripts = page_scripts(app);
  if (!scripts.empty()) commands.push_back({"Page.addScriptToEvaluateOnNewDocument", {{"source", scripts}}});
  return commands;
}

void watch_script_target(ChromiumWindow& window, ScriptTarget& target) {
  window.subscribe_to(target, "Runtime.executionContextCreated",
                      [&target](const nlohmann::json& params) { target.contexts.created(params); });
  window.subscribe_to(target, "Runtime.executionContextDestroyed",
                      [&target](const nlohmann::json& params) { target.contexts.destroyed(params); });
  window.subscribe_to(target, "Runtime.executionContextsCleared",
                      [&target](const nlohmann::json&) { target.contexts.cleared(); });
  watch_input_reports(window, target);
  watch_new_window_links(window, target);
  auto app = window.chromium_app();
  if (app && app->context.config.with_global_bridge) take_bridge_calls(window, target);
}

std::pair<std::string, nlohmann::json> attach_frames_command() {
  return {"Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}};
}

void watch_frame_targets(ChromiumWindow& window, ScriptTarget& parent) {
  window.subscribe_to(parent, "Target.attachedToTarget", [&window, &parent](const nlohmann::json& params) {
    Result<AttachedTarget> attached = attached_target(params);
    if (!attached) return;
    if (attached->type == "iframe") return set_up_frame(window, *attached);
    // A popup is a page of its own: the browser's roster decides about it, and until
    // then it waits.
    if (attached->type == "page") return;
    // Workers run as they are.
    window.send_to(attached->session, "Runtime.runIfWaitingForDebugger", nlohmann::json::object());
    window.send_to(parent.session, "Target.detachFromTarget", {{"sessionId", attached->session.value()}});
  });
  window.subscribe_to(parent, "Target.detachedFromTarget", [&window](const nlohmann::json& params) {
    auto session = params.find("sessionId");
    if (session != params.end() && session->is_string()) window.frames.erase(session->get<std::string>());
  });
}

}  // namespace velomir::shell::chromium
