#include "shell/bridge.hpp"

#include "shell/acl/registry.hpp"
#include "shell/app_core.hpp"
#include "shell/builtin.hpp"
#include "shell/command_errors.hpp"
#include "shell/window_core.hpp"

namespace velomir::shell::detail {

namespace {

void refuse(const Responder::Sink& respond, std::string message) { respond(false, Json(std::move(message))); }

// A window whose kind has no bridge calls nothing, whatever a capability's window
// pattern matches; the registry judges the rest.
Result<void> may_call(const AppCore& core, const std::string& command, const BridgeCaller& caller) {
  if (caller.window && !caller.window->rules().has_bridge) return command_not_allowed(command);
  if (!core.context.permissions) return command_not_allowed(command);
  const std::string label = caller.window ? caller.window->label : std::string();
  return core.context.permissions->check(command, label, label, judged_origin(caller, core.builtin_origin()));
}

}  // namespace

std::string judged_origin(const BridgeCaller& caller, std::string_view builtin_origin) {
  if (caller.origin.empty()) return "null";
  if (caller.origin == builtin_origin && !caller.top_document_builtin) return "null";
  return caller.origin;
}

void take_bridge_request(const std::shared_ptr<AppCore>& core, const BridgeRequest& request,
                         const BridgeCaller& caller, Responder::Sink respond) {
  Result<void> checked = ipc::check_made_by_script(request.arguments);
  if (checked) checked = ipc::check_method(request.method);
  if (checked) checked = ipc::check_host(request.host);
  if (!checked) return refuse(respond, checked.error().message);
  Result<std::string> command = ipc::command_from_path(request.path);
  if (!command) return refuse(respond, command.error().message);
  take_bridge_call(core, std::move(*command), request.arguments, caller, std::move(respond));
}

void take_bridge_call(const std::shared_ptr<AppCore>& core, std::string command,
                      const ipc::ArgumentHeaders& arguments, const BridgeCaller& caller,
                      Responder::Sink respond) {
  if (Result<void> allowed = may_call(*core, command, caller); !allowed) {
    return refuse(respond, allowed.error().message);
  }
  Result<Payload> payload = ipc::parse_arguments(arguments);
  if (!payload) return refuse(respond, payload.error().message);

  const std::string label = caller.window ? caller.window->label : std::string();
  Invoke call{command, std::move(*payload), label,
              caller.window ? std::optional<WebviewWindow>(WebviewWindow(caller.window)) : std::nullopt,
              Responder(std::move(respond))};
  bool handled = core->command_handler && core->command_handler(AppHandle(core), call);
  if (!handled) call.responder.reject(Json(command_not_found(command).message));
}

}  // namespace velomir::shell::detail
