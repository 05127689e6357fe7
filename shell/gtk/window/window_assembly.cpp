#include "shell/gtk/window/window_assembly.hpp"

#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/window/app_window_title.hpp"
#include "shell/gtk/window/close_request.hpp"
#include "shell/gtk/window/context_menu.hpp"
#include "shell/gtk/window/credentials.hpp"
#include "shell/gtk/downloads/downloads.hpp"
#include "shell/gtk/window/find_bar.hpp"
#include "shell/gtk/window/focus_cycle.hpp"
#include "shell/gtk/window/full_screen_notice.hpp"
#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/gtk/permissions/page_permissions.hpp"
#include "shell/gtk/window/page_dialogs.hpp"
#include "shell/gtk/window/page_policy.hpp"
#include "shell/gtk/window/page_printing.hpp"
#include "shell/gtk/window/page_recovery.hpp"
#include "shell/gtk/window/remembered_window.hpp"
#include "shell/gtk/core/renderer.hpp"
#include "shell/gtk/window/user_input.hpp"
#include "shell/gtk/window/window_background.hpp"
#include "shell/gtk/core/webkit_window.hpp"
#include "shell/gtk/window/window_icon.hpp"
#include "shell/gtk/window/window_keys.hpp"

namespace velomir::shell::gtk {

namespace {

WebKitUserContentManager* make_content_manager(const WebkitApp& app) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::string scripts = app.page_scripts();
  if (!scripts.empty()) {
    WebKitUserScript* script =
        webkit_user_script_new(scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  return manager;
}

WebKitSettings* make_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (std::optional<bool> accelerated = web_view_acceleration()) {
    webkit_settings_set_hardware_acceleration_policy(
        settings, *accelerated ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // Opening the web app swaps web processes (the start page is another site). With the
  // back/forward cache on, the engine keeps the start page's whole process suspended
  // (some 45 MiB) in case of a Back to it. Without it, Back loads the page afresh, as
  // it does for the web app's own pages.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  return settings;
}

// A web view of its own for a window that opens on a built-in page; a related one for
// a window the web app opened, so both share a web process and the session, and
// window.opener, postMessage, the returned window object and window.close() work.
WebKitWebView* make_web_view(const WebkitApp& app, WebKitWebView* opener) {
  if (opener) {
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "user-content-manager",
                                        webkit_web_view_get_user_content_manager(opener), "settings",
                                        webkit_web_view_get_settings(opener), nullptr));
  }
  GObjectPtr<WebKitSettings> settings(make_settings());
  GObjectPtr<WebKitUserContentManager> content(make_content_manager(app));
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context, "network-session",
                                      app.network_session, "user-content-manager", content.get(), "settings",
                                      settings.get(), nullptr));
}

void on_destroyed(GtkWidget*, gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  window->webview = nullptr;
  window->window = nullptr;
  // The app's record held the last reference: `window` is gone after this.
  if (auto app = window->app.lock()) app->forget_window(window->label);
}

}  // namespace

Result<void> assemble_window(WebkitApp& app, WebkitWindow& window, const WindowLook& look, WebKitWebView* opener) {
  const WindowKindRules& rules = window.rules();
  window.webview = make_web_view(app, opener);
  if (!window.webview) return fail("failed to create the web view");

  window.window = GTK_WINDOW(gtk_application_window_new(app.gtk_app));
  if (rules.shows_location_in_title) {
    show_location_in_title(window.window, window.webview);
  } else {
    gtk_window_set_title(window.window, look.title.c_str());
  }
  Size minimum = look.min_size.value_or(Size{1, 1});
  if (rules.remembers_geometry) {
    remember_window(window.window, app.context.config.identifier, window.label, look.size, minimum);
  } else {
    gtk_window_set_default_size(window.window, look.size.width, look.size.height);
  }

  // The web view over the window's own bars, under the find bar. The minimum size
  // belongs to the whole column, so an open bar doesn't make the window taller.
  GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_vexpand(GTK_WIDGET(window.webview), TRUE);
  gtk_box_append(GTK_BOX(layout), add_full_screen_notice(window));
  if (look.min_size) gtk_widget_set_size_request(layout, look.min_size->width, look.min_size->height);
  gtk_window_set_child(window.window, add_find_bar(window.window, window.webview, layout));
  apply_default_icon(window.window, app.context.default_window_icon);
  if (!look.background_color.empty()) paint_window_background(window.window, window.webview, look.background_color);

  // First of the window's close handlers: a close must end a shown dialog, which holds
  // the page the close asks.
  handle_page_dialogs(window);
  install_window_keys(window);
  remember_zoom(window.webview, app.context.config.identifier);
  // Before the page's policy: the clicks that may lead to a download are noted
  // whatever the window's own handler decides about them.
  install_downloads(window, GTK_BOX(layout));
  keep_focus_in_web_view(window.window, window.webview);
  watch_page_policy(window);
  watch_user_input(window);
  guard_credentials(window);
  watch_page_failures(window);
  watch_page_printing(window);
  install_context_menu(window);
  handle_page_permissions(window.window, window.webview, window.permission_pages,
                          page_permissions_file(app.context.config.identifier));
  // Before the record is forgotten on destroy: a close in progress hears of it.
  watch_close_requests(window);
  g_signal_connect(window.window, "destroy", G_CALLBACK(on_destroyed), &window);
  return {};
}

}  // namespace velomir::shell::gtk
