/*
 * Turns a page's use of the bridge binding into a bridge call and brings the answer back as a
 * script. take_bridge_calls subscribes to the binding's event; take_call finds the calling
 * context, parses the payload and hands command, arguments and caller on, together with a
 * responder. The responder ends in deliver, directly on the thread that took the call and
 * otherwise through a post to the UI thread.
 */
#include "shell/chromium/bridge_binding.hpp"

#include <thread>

#include "shell/bridge.hpp"
#include "shell/chromium/bridge_script.hpp"
#include "shell/chromium/builtin_pages.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/ipc.hpp"

namespace velomir::shell::chromium {

namespace {

// The token and id come from the page's script and go back unchanged, so that it can match the
// answer to its promise. The arguments are still percent-encoded here.
struct BridgeCall {
  std::string token;
  long long id = 0;
  std::string command;
  std::optional<std::string> json;
  std::optional<std::string> bytes;
};

// A field of another type, null included, counts as absent.
std::optional<std::string> optional_string(const nlohmann::json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// What the bridge script sent; nothing when it can't be answered (no token or id).
std::optional<BridgeCall> parse_call(const std::string& payload) {
  // With exceptions off, malformed text gives a discarded value, which is no object and so is
  // dropped below.
  nlohmann::json call = nlohmann::json::parse(payload, nullptr, false);
  if (!call.is_object()) return std::nullopt;
  auto id = call.find("id");
  std::optional<std::string> token = optional_string(call, "token");
  if (!token || id == call.end() || !id->is_number_integer()) return std::nullopt;
  return BridgeCall{*token, id->get<long long>(), string_field(call, "command"), optional_string(call, "json"),
                    optional_string(call, "bytes")};
}

// The answer, into the calling context only; once it has gone nobody is left to read it.
struct CallingContext {
  SessionId session;
  std::string unique_id;
};

// The weak pointer keeps a slow command from holding a closed window alive; its answer is then
// dropped.
void deliver(const std::weak_ptr<ChromiumWindow>& weak, const CallingContext& context, const std::string& token,
             long long id, bool ok, const Json& value) {
  std::shared_ptr<ChromiumWindow> window = weak.lock();
  if (!window || window->closed) return;
  // Bytes that aren't UTF-8 become replacement characters; the default handler would throw.
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  window->send_to(context.session, "Runtime.evaluate",
                  {{"expression", answer_script(token, id, ok, text)},
                   {"uniqueContextId", context.unique_id},
                   {"silent", true}});
}

void take_call(ChromiumWindow& window, const ScriptTarget& target, const nlohmann::json& params) {
  auto app = window.chromium_app();
  auto id = params.find("executionContextId");
  if (!app || id == params.end() || !id->is_number_integer()) return;
  // Only a page's own world holds the bridge object; an isolated world's call is none.
  const ExecutionContext* context = target.contexts.find(id->get<std::int64_t>());
  if (!context || !context->is_default) return;
  std::optional<BridgeCall> call = parse_call(string_field(params, "payload"));
  if (!call) return;

  // Looked up in the window's own page, not in `target`, so a call from a frame of another site is
  // still judged by the document at the top.
  const ExecutionContext* top = window.page.contexts.of_frame(window.target_id);
  const detail::BridgeCaller caller{context->origin, window.self.lock(),
                                    top && top->origin == kBuiltinPagesOrigin};
  // A refusal is answered at once; a command's answer may come from any thread and
  // goes back through the UI thread.
  const std::thread::id here = std::this_thread::get_id();
  std::weak_ptr<ChromiumWindow> weak = window.self;
  std::weak_ptr<detail::AppCore> weak_app = app;
  // The context's id is copied because `context` points into the target's list, which may have
  // changed when the answer comes.
  Responder::Sink respond = [weak, weak_app, here, context = CallingContext{target.session, context->unique_id},
                             token = call->token,
                             call_id = call->id](bool ok, Json value) {
    if (std::this_thread::get_id() == here) return deliver(weak, context, token, call_id, ok, value);
    auto running = weak_app.lock();
    if (!running) return;
    (void)detail::post_to_ui(*running, [weak, context, token, call_id, ok, value = std::move(value)] {
      deliver(weak, context, token, call_id, ok, value);
    });
  };
  // The refusal uses the same responder, so the page's promise is rejected instead of staying
  // pending.
  if (call->command.empty()) return respond(false, Json(std::string(ipc::kMissingCommandError)));
  ipc::ArgumentHeaders arguments;
  if (call->json) arguments.json = *call->json;
  if (call->bytes) arguments.bytes = *call->bytes;
  detail::take_bridge_call(app, call->command, arguments, caller, std::move(respond));
}

}  // namespace

void take_bridge_calls(ChromiumWindow& window, ScriptTarget& target) {
  // Both are captured by reference, so the window and the target must outlive this subscription.
  window.subscribe_to(target, "Runtime.bindingCalled", [&window, &target](const nlohmann::json& params) {
    if (string_field(params, "name") == kBridgeBinding) take_call(window, target, params);
  });
}

}  // namespace velomir::shell::chromium
