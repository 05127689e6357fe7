// What a window of the GTK backend answers and does for the shared WebviewWindow.
#include "shell/gtk/core/webkit_window.hpp"

#include "shell/gtk/core/webkit_app.hpp"

namespace velomir::shell::gtk {

std::shared_ptr<WebkitApp> WebkitWindow::webkit_app() const {
  return std::static_pointer_cast<WebkitApp>(app.lock());
}

void WebkitWindow::go_to(const std::string& address) { webkit_web_view_load_uri(webview, address.c_str()); }

void WebkitWindow::run_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(webview, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

namespace {
// The window questions read GTK state, which only the UI thread may touch: a call from
// another thread is a bug in its caller, said loudly and answered with an error.
Result<void> asked_on_ui_thread(const WebkitWindow& window) {
  auto app = window.webkit_app();
  if (!app || app->ui_thread == std::thread::id{} || app->ui_thread == std::this_thread::get_id()) return {};
  g_critical("a window question was asked off the UI thread");
  return fail("window questions are answered on the UI thread only");
}
}  // namespace

Result<bool> WebkitWindow::ask_focused() const {
  if (Result<void> here = asked_on_ui_thread(*this); !here) return here.error();
  if (!window) return fail("the window is closed");
  return static_cast<bool>(gtk_window_is_active(window));
}

Result<bool> WebkitWindow::ask_minimized() const {
  if (Result<void> here = asked_on_ui_thread(*this); !here) return here.error();
  if (!window) return fail("the window is closed");
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !GDK_IS_TOPLEVEL(surface)) return fail("the window has no surface");
  return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

Result<bool> WebkitWindow::ask_visible() const {
  if (Result<void> here = asked_on_ui_thread(*this); !here) return here.error();
  if (!window) return fail("the window is closed");
  return static_cast<bool>(gtk_widget_get_mapped(GTK_WIDGET(window)));
}

}  // namespace velomir::shell::gtk
