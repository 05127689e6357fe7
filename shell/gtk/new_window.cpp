#include "shell/gtk/new_window.hpp"

#include "shell/gtk/app_window.hpp"
#include "shell/gtk/top_document_press.hpp"
#include "shell/gtk/window_core.hpp"

namespace velomir::shell::detail {

namespace {

// The engine doesn't say which frame asked for a new window. The top document reports
// each trusted press it receives, ahead of whatever its handlers then ask; a press in a
// frame is never reported. So a request counts as the top document's when the user's
// latest press in the window is one the top document reported, and is still fresh and
// unused.
bool may_open(WindowCore& opener, WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action)) return false;
  if (opener.user_actions == 0 || opener.top_document_press != opener.user_actions) return false;
  return opener.activation.consume();
}

}  // namespace

NewWindowRoute new_window_route(const WindowCore& window, WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return route_new_window(window.navigation, uri ? uri : "");
}

GtkWidget* open_app_window(WindowCore& opener, WebKitNavigationAction* action) {
  if (!may_open(opener, action)) return nullptr;
  std::shared_ptr<WindowCore> window = build_app_window(opener);
  return window ? GTK_WIDGET(window->webview) : nullptr;
}

void open_app_window_with_request(WindowCore& opener, WebKitNavigationAction* action) {
  if (!may_open(opener, action)) return;
  std::shared_ptr<WindowCore> window = build_app_window(opener);
  if (!window) return;
  show_app_window(*window);
  webkit_web_view_load_request(window->webview, webkit_navigation_action_get_request(action));
}

gboolean note_top_document_press(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), gtk::kTopDocumentPressMessage) != 0) return FALSE;
  auto* window = static_cast<WindowCore*>(data);
  window->top_document_press = window->user_actions;
  return TRUE;
}

}  // namespace velomir::shell::detail
