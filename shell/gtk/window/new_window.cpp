/*
 * Sorts a page's new-window requests by the opener's rules and opens the app window when the
 * user's press allows it; callers must ask for the route first, as the opening functions don't
 * judge the target.
 */
#include "shell/gtk/window/new_window.hpp"

#include "shell/gtk/window/app_window.hpp"
#include "shell/gtk/core/webkit_window.hpp"

namespace velomir::shell::gtk {

namespace {

// The engine must see the request as the user's, and the press must be the top
// document's own, fresh and unused.
bool may_open(WebkitWindow& opener, WebKitNavigationAction* action) {
  return webkit_navigation_action_is_user_gesture(action) && opener.activation.may_open_window();
}

}  // namespace

// Asks decide() rather than admit_top_level(), which would overwrite the opener's admitted_top or
// hand the target off; a null URI routes as an empty one.
NewWindowRoute new_window_route(const WebkitWindow& window, WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NavigationHandler opener_rules = [&window](const url::Url& target) { return window.decide(target); };
  return route_new_window(opener_rules, uri ? uri : "");
}

GtkWidget* open_app_window(WebkitWindow& opener, WebKitNavigationAction* action) {
  if (!may_open(opener, action)) return nullptr;
  std::shared_ptr<WebkitWindow> window = build_app_window(opener);
  return window ? GTK_WIDGET(window->webview) : nullptr;
}

// The caller ignores the engine's own decision, so the click's request is loaded only here.
void open_app_window_with_request(WebkitWindow& opener, WebKitNavigationAction* action) {
  if (!may_open(opener, action)) return;
  std::shared_ptr<WebkitWindow> window = build_app_window(opener);
  if (!window) return;
  show_app_window(*window);
  webkit_web_view_load_request(window->webview, webkit_navigation_action_get_request(action));
}

}  // namespace velomir::shell::gtk
