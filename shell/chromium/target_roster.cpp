#include "shell/chromium/target_roster.hpp"

#include "shell/chromium/app_windows.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/developer_tools_closer.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/page_setup.hpp"
#include "shell/chromium/window_opening.hpp"

namespace velomir::shell::chromium {

namespace {

void ignore_answer(Result<nlohmann::json>) {}

}  // namespace

TargetRoster::TargetRoster(ChromiumApp& app, DevToolsConnection& connection, std::string blank_page)
    : app_(app), connection_(connection), blank_page_(std::move(blank_page)) {
  subscriptions_.push_back(connection_.subscribe("Target.attachedToTarget", [this](const nlohmann::json& params) {
    if (Result<AttachedTarget> target = attached_target(params)) attached(*target);
  }));
  subscriptions_.push_back(connection_.subscribe("Target.detachedFromTarget",
                                                 [this](const nlohmann::json& params) { detached(params); }));
  // Discovery tells of a page as soon as it exists, before it is attached.
  subscriptions_.push_back(connection_.subscribe("Target.targetCreated", [this](const nlohmann::json& params) {
    created(object_field(params, "targetInfo"));
  }));
  subscriptions_.push_back(connection_.subscribe("Target.targetDestroyed", [this](const nlohmann::json& params) {
    strangers_.erase(string_field(params, "targetId"));
  }));
  connection_.send("Target.setDiscoverTargets", {{"discover", true}}, ignore_answer);
  // The targets there are already (the app window) are attached as well.
  auto_attach(connection_, SessionId::browser(), /*paused=*/true, [this](Result<nlohmann::json> answer) {
    if (!answer) app_.fail_engine("Chromium's targets can't be watched: " + answer.error().message, 101);
  });
}

void TargetRoster::created(const nlohmann::json& target_info) {
  const std::string target_id = string_field(target_info, "targetId");
  if (string_field(target_info, "type") != "page" || target_id.empty() || app_.window_of_frame(target_id)) return;
  // The app window the launch opened is the window's own, and still without its page.
  if (string_field(target_info, "url") == blank_page_ && app_.window_without_page()) return;
  // A new window one of the app's windows decided to open becomes an app window.
  if (is_expected_new_window(app_, target_info)) return;
  if (app_.setup_of_engine.developer_tools && is_developer_tools_address(string_field(target_info, "url"))) return;
  // A tab from Chromium's own right-click menu is closed too; the link the user chose in
  // it opens as the app's own new window would.
  open_menu_choice(app_, target_info);
  strangers_.insert(target_id);
}

void TargetRoster::attached(const AttachedTarget& target) {
  if (target.type != "page") return release(target);
  if (target.url == blank_page_ && !is_stranger(target.target_id)) {
    if (std::shared_ptr<ChromiumWindow> window = app_.window_without_page()) {
      window->devtools = &connection_;
      window->target_id = target.target_id;
      window->page.session = target.session;
      window->page.target_id = target.target_id;
      window->page.is_page = true;
      set_up_page(*window);
      return;
    }
  }
  // Every page target an app's window opened takes its opener's verdict, in turn; one
  // already known as a stranger stays one.
  if (std::optional<WindowKind> kind = take_new_window_verdict(app_, target); kind && !is_stranger(target.target_id)) {
    return adopt_new_window(app_, connection_, target, *kind);
  }
  if (app_.setup_of_engine.developer_tools && is_developer_tools_address(target.url)) return release(target);
  // A page nobody guards loads nothing: closed while it waits for us. A window a page
  // opened is let go first, as its opener's window.open waits for it (closed paused, it
  // would hold the opener's renderer for good); its document requests, a stranger's,
  // are refused before they leave.
  strangers_.insert(target.target_id);
  if (!target.opener_id.empty()) {
    connection_.send(target.session, "Runtime.runIfWaitingForDebugger", nlohmann::json::object(), ignore_answer);
  }
  connection_.send("Target.closeTarget", {{"targetId", target.target_id}}, ignore_answer);
}

void TargetRoster::release(const AttachedTarget& target) {
  connection_.send(target.session, "Runtime.runIfWaitingForDebugger", nlohmann::json::object(), ignore_answer);
  connection_.send("Target.detachFromTarget", {{"sessionId", target.session.value()}}, ignore_answer);
}

void TargetRoster::detached(const nlohmann::json& params) {
  const std::string session = string_field(params, "sessionId");
  for (const auto& core : app_.all_windows()) {
    ChromiumWindow& window = chromium_window(*core);
    if (!window.closed && !session.empty() && window.page.session.value() == session) app_.window_gone(window);
  }
}

}  // namespace velomir::shell::chromium
