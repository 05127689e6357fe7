/*
 * Gives each print preview one verdict, from Chromium's target events. A created or changed target
 * goes to seen, which passes over other addresses, finds the window that is printing and asks its
 * activation. An allowed preview is noted in open_ with its window; a refused one is closed
 * through a session with its page. When the target is destroyed, gone drops what was kept for it
 * and tells the window that its print is over.
 */
#include "shell/chromium/print_preview_guard.hpp"

#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/target_sessions.hpp"

namespace velomir::shell::chromium {

namespace {

void ignore_answer(Result<nlohmann::json>) {}

// What the preview's cancel button sends its browser side.
constexpr const char* kCloseDialog = "chrome.send('dialogClose')";

}  // namespace

bool is_print_preview_address(const std::string& url) { return url.rfind("chrome://print", 0) == 0; }

PrintPreviewGuard::PrintPreviewGuard(ChromiumApp& app, DevToolsConnection& connection)
    : app_(app), connection_(connection) {
  // Both events are needed: a target may get the preview's address only after it was created.
  for (const char* method : {"Target.targetCreated", "Target.targetInfoChanged"}) {
    subscriptions_.push_back(connection_.subscribe(method, [this](const nlohmann::json& params) {
      seen(object_field(params, "targetInfo"));
    }));
  }
  subscriptions_.push_back(connection_.subscribe("Target.targetDestroyed", [this](const nlohmann::json& params) {
    gone(string_field(params, "targetId"));
  }));
  // Sent after the subscriptions, because Chromium answers it with an event for each target there
  // already is.
  connection_.send("Target.setDiscoverTargets", {{"discover", true}}, ignore_answer);
}

// A focused window is taken at once; otherwise the window must be the only open one. With two open
// and none focused the result is null, and seen refuses the preview.
std::shared_ptr<ChromiumWindow> PrintPreviewGuard::printing_window() const {
  std::shared_ptr<ChromiumWindow> only;
  int open = 0;
  for (const auto& core : app_.all_windows()) {
    std::shared_ptr<ChromiumWindow> window = chromium_window(core);
    if (window->closed || window->target_id.empty()) continue;
    if (window->presence.focused) return window;
    only = window;
    ++open;
  }
  return open == 1 ? only : nullptr;
}

void PrintPreviewGuard::seen(const nlohmann::json& target_info) {
  const std::string target_id = string_field(target_info, "targetId");
  if (target_id.empty() || !is_print_preview_address(string_field(target_info, "url"))) return;
  // Later events for the same preview stop here, so may_print is asked once for each. The id is
  // noted only after its address matched, or a target that becomes a preview later would be
  // missed.
  if (!judged_.insert(target_id).second) return;
  std::shared_ptr<ChromiumWindow> window = printing_window();
  if (window && window->activation.may_print()) {
    open_[target_id] = window;
    return;
  }
  close(target_id);
}

void PrintPreviewGuard::close(const std::string& target_id) {
  attach_to_target(connection_, target_id, [this, target_id](Result<SessionId> session) {
    // Gone already, or not ours to reach: nothing is left to close.
    if (!session || !judged_.count(target_id)) return;
    const SessionId id = session.value();
    std::vector<Subscription>& held = closing_[target_id];
    // The preview's page may not have its script context yet: each context it makes is
    // asked, and the one there is.
    held.push_back(connection_.subscribe(id, "Runtime.executionContextCreated", [this, id](const nlohmann::json& params) {
      const nlohmann::json& context = object_field(params, "context");
      auto unique = context.find("uniqueId");
      if (unique == context.end() || !unique->is_string()) return;
      connection_.send(id, "Runtime.evaluate", {{"expression", kCloseDialog}, {"uniqueContextId", *unique}},
                       ignore_answer);
    }));
    // Enabling Runtime reports the contexts that exist already, so the subscription has to be in
    // place first.
    connection_.send(id, "Runtime.enable", nlohmann::json::object(), ignore_answer);
    connection_.send(id, "Runtime.evaluate", {{"expression", kCloseDialog}}, ignore_answer);
  });
}

void PrintPreviewGuard::gone(const std::string& target_id) {
  // Destroyed targets that were no previews end here.
  if (!judged_.erase(target_id)) return;
  closing_.erase(target_id);
  auto open = open_.find(target_id);
  if (open == open_.end()) return;
  std::shared_ptr<ChromiumWindow> window = open->second.lock();
  open_.erase(open);
  // Only an allowed preview gets this far, and its window may have gone before it, hence the weak
  // pointer.
  if (window) window->activation.print_closed();
}

}  // namespace velomir::shell::chromium
