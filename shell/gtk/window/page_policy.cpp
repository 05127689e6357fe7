#include "shell/gtk/window/page_policy.hpp"

#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/downloads/downloads.hpp"
#include "shell/gtk/window/new_window.hpp"
#include "shell/gtk/core/webkit_window.hpp"
#include "shell/handoff_address.hpp"

namespace velomir::shell::gtk {

NavigationHandler app_guard(WebkitWindow& window) {
  if (window.rules().guarded_by_app) return window.navigation;
  auto app = window.webkit_app();
  auto main = app ? app->main_webkit_window() : nullptr;
  return main ? main->navigation : NavigationHandler();
}

namespace {

// A new-window request that opens no app window: handed to the desktop when the app's
// guard would hand the address off, for a fresh action of the user's only, and once per
// action: a page can't open the user's browser on its own, nor twenty times from one
// click. No second in-app window comes of it.
void hand_off_new_window(WebkitWindow& window, WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action)) return;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  Result<url::Url> parsed = url::parse(uri ? uri : "");
  if (!parsed || !hands_off_new_window(app_guard(window), *parsed)) return;
  window.activation.navigation_started(parsed->href());  // the new window's navigation starts now
  hand_off_for_user(window, *parsed);
}

// A link clicked with Ctrl or Shift held, or with the middle button, asks for a new
// window, like target "_blank".
bool asks_for_new_window(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return false;
  }
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  return (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0 ||
         webkit_navigation_action_get_mouse_button(action) == 2;
}

bool same_document(const std::string& a, const std::string& b) {
  return a.substr(0, a.find('#')) == b.substr(0, b.find('#'));
}

// Navigations of every frame come here, and WebKitGTK doesn't say which frame one is
// for. The top-level document's are judged in the web process before their requests
// go out (top_frame_channel.cpp); other frames navigate as the engine and the page's
// policy allow. Only new-window requests are handled here. The response of a
// top-level load is judged once more, for anything that reached it unjudged.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (same_document(window->admitted_top, uri ? uri : "") || admit_top_level(*window, uri ? uri : "")) {
      return download_if_undisplayable(decision);  // show it, or download what can't be shown
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || asks_for_new_window(action)) {
    if (new_window_route(*window, action) == NewWindowRoute::kAppWindow) {
      // Opened here rather than through "create": the engine would put a link's
      // opener-less window in a web process of its own, whose page the top-level check
      // can't tell apart from others'. Loaded from here, it stays in the opener's.
      open_app_window_with_request(*window, action);
    } else {
      hand_off_new_window(*window, action);
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (Result<url::Url> target = url::parse(uri ? uri : "")) {
    if (webkit_navigation_action_is_redirect(action)) {
      window->activation.navigation_redirected(target->href());
    } else {
      window->activation.navigation_started(target->href());
    }
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  if (new_window_route(*window, action) == NewWindowRoute::kAppWindow) return open_app_window(*window, action);
  hand_off_new_window(*window, action);
  return nullptr;
}

}  // namespace

void watch_page_policy(WebkitWindow& window) {
  g_signal_connect(window.webview, "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.webview, "create", G_CALLBACK(on_create), &window);
}

bool admit_top_level(WebkitWindow& window, const std::string& uri) {
  Result<url::Url> target = url::parse(uri);
  // A target the parser rejects can't be shown safely: refuse it.
  if (!target) return false;
  switch (window.decide(*target)) {
    case NavigationDecision::kAdmit:
      window.admitted_top = uri;
      return true;
    case NavigationDecision::kHandOff:
      hand_off_for_user(window, *target);
      return false;
    case NavigationDecision::kRefuse:
      return false;
  }
  return false;
}

bool hand_off_for_user(WebkitWindow& window, const url::Url& target) {
  auto app = window.webkit_app();
  if (!app || !app->opener) return false;
  if (!window.activation.may_hand_off(target.href())) return false;
  // The opener's answer changes nothing: the window stays where it is either way.
  (void)app->opener->open_url(handoff_address(target));
  return true;
}

}  // namespace velomir::shell::gtk
