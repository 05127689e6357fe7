#include "shell/chromium/top_document_guard.hpp"

#include "shell/builtin.hpp"
#include "shell/chromium/app_windows.hpp"
#include "shell/chromium/builtin_pages.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/handoff_address.hpp"
#include "url/url_kinds.hpp"

namespace velomir::shell::chromium {

namespace {

std::string without_fragment(const std::string& address) { return address.substr(0, address.find('#')); }

// Chromium starts these itself, for the page the window showed: a reload, or a step
// through the window's own history.
bool is_reload_or_history(const std::string& type) {
  return type == "reload" || type == "reloadBypassingCache" || type == "historyDifferentDocument" ||
         type == "restore";
}

bool may_show_builtin_page(ChromiumWindow& window, const std::string& url) {
  if (!window.app_builtin_request.empty() && without_fragment(window.app_builtin_request) == url) {
    window.app_builtin_request.clear();
    return true;
  }
  return window.started_address == url && is_reload_or_history(window.started_type);
}

// The guard of the app decides which new-window targets go to the desktop.
NavigationHandler app_guard(ChromiumWindow& window) {
  if (window.rules().guarded_by_app) return window.navigation;
  auto app = window.chromium_app();
  auto main = app ? app->main_window() : nullptr;
  return main ? main->navigation : NavigationHandler();
}

// A navigation of the top document that never becomes a request of ours: a scheme
// Chromium would give to the desktop itself (mailto:, tel:). It goes there only as the
// window's rules and the press rule say.
void judge_navigation_without_request(ChromiumWindow& window, const url::Url& target) {
  if (url::is_http_or_https(target)) return;  // a request the guard judges
  if (window.decide(target) == NavigationDecision::kHandOff) hand_off_for_user(window, target);
}

bool gesture_of(const nlohmann::json& params) {
  auto found = params.find("userGesture");
  return found != params.end() && found->is_boolean() && found->get<bool>();
}

// A new window the page asked for (window.open, a link to a new window, a form): an app
// window for a fresh press of the top document's own, of the kind Chromium's window for
// it is; one the rules hand off goes to the desktop, for a fresh press only. The page
// target Chromium makes for the request (it blocks those without the user's gesture)
// becomes the app window or is closed before it loads.
void judge_new_window(ChromiumWindow& window, const nlohmann::json& params) {
  const std::string address = string_field(params, "url");
  Result<url::Url> target = url::parse(address);
  // Chromium makes a page target for a request with the user's gesture of what it loads
  // itself; another scheme goes to the desktop (as the guard's rules decide) without one.
  const bool makes_target = gesture_of(params) && (address.empty() || (target && (url::is_http_or_https(*target) ||
                                                                             url::is_about_blank(*target))));
  const NavigationHandler opener_rules = [&window](const url::Url& to) { return window.decide(to); };
  if (route_new_window(opener_rules, address) == NewWindowRoute::kAppWindow) {
    std::optional<WindowKind> kind;
    if (makes_target) kind = kind_of_chromium_window(params.value("windowFeatures", nlohmann::json::array()));
    if (kind && !window.activation.may_open_window()) kind.reset();
    if (makes_target) expect_new_window(window, kind);
    return;
  }
  if (makes_target) expect_new_window(window, std::nullopt);
  if (target) hand_off_new_window(window, *target);
}

}  // namespace

TopDocumentVerdict judge_top_document(ChromiumWindow& window, const std::string& url, bool redirected) {
  Result<url::Url> target = url::parse(url);
  // A target the parser rejects can't be shown safely.
  if (!target) return TopDocumentVerdict::kStay;
  if (redirected) window.activation.navigation_redirected(target->href());
  switch (window.decide(*target)) {
    case NavigationDecision::kAdmit:
      if (is_builtin_origin(*target, kBuiltinPagesOrigin)) {
        if (redirected || !may_show_builtin_page(window, url)) return TopDocumentVerdict::kStay;
        window.admitted_top = url;
        return TopDocumentVerdict::kServeBuiltin;
      }
      window.admitted_top = url;
      return TopDocumentVerdict::kGoOn;
    case NavigationDecision::kHandOff:
      hand_off_for_user(window, *target);
      return TopDocumentVerdict::kStay;
    case NavigationDecision::kRefuse:
      return TopDocumentVerdict::kStay;
  }
  return TopDocumentVerdict::kStay;
}

void follow_link_without_request(ChromiumWindow& window, const std::string& address) {
  Result<url::Url> target = url::parse(address);
  if (!target) return;
  window.activation.navigation_started(target->href());
  judge_navigation_without_request(window, *target);
}

bool hand_off_new_window(ChromiumWindow& window, const url::Url& target) {
  if (!hands_off_new_window(app_guard(window), target)) return false;
  window.activation.navigation_started(target.href());  // the new window's navigation starts now
  return hand_off_for_user(window, target);
}

bool hand_off_for_user(ChromiumWindow& window, const url::Url& target) {
  auto app = window.chromium_app();
  if (!app || !app->opener) return false;
  if (!window.activation.may_hand_off(target.href())) return false;
  // The opener's answer changes nothing: the window stays where it is either way.
  (void)app->opener->open_url(handoff_address(target));
  return true;
}

void watch_navigation_starts(ChromiumWindow& window) {
  // A page asked for a navigation (a link, a script, a form, a refresh), in any frame.
  window.subscribe("Page.frameRequestedNavigation", [&window](const nlohmann::json& params) {
    Result<url::Url> target = url::parse(string_field(params, "url"));
    if (!target) return;
    window.activation.navigation_started(target->href());
    if (string_field(params, "frameId") == window.target_id && string_field(params, "disposition") == "currentTab") {
      judge_navigation_without_request(window, *target);
    }
  });
  window.subscribe("Page.windowOpen", [&window](const nlohmann::json& params) { judge_new_window(window, params); });
  window.subscribe("Page.frameStartedNavigating", [&window](const nlohmann::json& params) {
    if (string_field(params, "frameId") != window.target_id) {
      // A frame's navigation that no request of the page's announced (a link its own
      // script clicks into a frame): noted too, so a download Chromium tells of only
      // after a later press can't take that press.
      if (Result<url::Url> target = url::parse(string_field(params, "url"))) {
        window.activation.navigation_started(target->href());
      }
      return;
    }
    window.started_address = without_fragment(string_field(params, "url"));
    window.started_type = string_field(params, "navigationType");
  });
}

}  // namespace velomir::shell::chromium
