#include "shell/gtk/app_window.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/app_core.hpp"
#include "shell/gtk/app_window_title.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/find_bar.hpp"
#include "shell/gtk/focus_cycle.hpp"
#include "shell/gtk/page_permissions.hpp"
#include "shell/gtk/window_core.hpp"
#include "shell/gtk/window_icon.hpp"
#include "shell/gtk/window_keys.hpp"
#include "shell/window_kind.hpp"

namespace velomir::shell::detail {

namespace {

constexpr int kDefaultWidth = 1000;
constexpr int kDefaultHeight = 720;
// Below this a page's requested size makes no usable window.
constexpr int kSmallest = 100;

std::shared_ptr<WindowCore> main_window_of(AppCore& app) {
  std::lock_guard lock(app.windows_mutex);
  for (auto& [label, window] : app.windows) {
    if (window->kind == WindowKind::kMain && window->window) return window;
  }
  return nullptr;
}

void on_close_requested_by_page(WebKitWebView*, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  if (window->window) gtk_window_destroy(window->window);
}

void on_ready_to_show(WebKitWebView*, gpointer data) { show_app_window(*static_cast<WindowCore*>(data)); }

// The monitor "main" is on (or the display's first), for the largest size a page may ask.
std::optional<GdkRectangle> monitor_area(GtkWindow* over) {
  GdkDisplay* display = over ? gtk_widget_get_display(GTK_WIDGET(over)) : gdk_display_get_default();
  GdkSurface* surface = over ? gtk_native_get_surface(GTK_NATIVE(over)) : nullptr;
  GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_surface(display, surface) : nullptr;
  GObject* first = nullptr;
  if (!monitor && display) {
    first = static_cast<GObject*>(g_list_model_get_item(gdk_display_get_monitors(display), 0));
    monitor = first ? GDK_MONITOR(first) : nullptr;
  }
  std::optional<GdkRectangle> area;
  if (monitor) {
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    area = geometry;
  }
  if (first) g_object_unref(first);
  return area;
}

int requested_or(int requested, int fallback, std::optional<int> limit) {
  int size = requested > 0 ? requested : fallback;
  if (limit && *limit > 0) size = std::min(size, *limit);
  return std::max(size, kSmallest);
}

}  // namespace

std::shared_ptr<WindowCore> build_app_window(WindowCore& opener) {
  auto app = opener.app.lock();
  if (!app || !opener.webview) return nullptr;
  auto window = std::make_shared<WindowCore>();
  window->app = app;
  window->kind = WindowKind::kApp;
  window->navigation = app_window_navigation;
  window->permission_pages = opener.permission_pages;

  // Related to the opener: the same web process, network session and web context. The
  // same page scripts, so a page finds the bridge object as in "main"; every call it
  // makes from here is refused, since no capability names this window.
  GObject* created = static_cast<GObject*>(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "related-view", opener.webview, "user-content-manager",
      webkit_web_view_get_user_content_manager(opener.webview), "settings",
      webkit_web_view_get_settings(opener.webview), nullptr));
  if (!created) return nullptr;
  window->webview = WEBKIT_WEB_VIEW(created);
  window->label = "app-" + std::to_string(webkit_web_view_get_page_id(window->webview));

  window->window = GTK_WINDOW(gtk_application_window_new(app->gtk_app));
  gtk_window_set_default_size(window->window, kDefaultWidth, kDefaultHeight);
  if (auto main = main_window_of(*app)) {
    gtk_window_set_transient_for(window->window, main->window);
    // Closing "main" closes every app window, so the app ends with it.
    gtk_window_set_destroy_with_parent(window->window, TRUE);
  }
  gtk::show_location_in_title(window->window, window->webview);

  GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_vexpand(GTK_WIDGET(window->webview), TRUE);
  gtk_box_append(GTK_BOX(layout), GTK_WIDGET(window->webview));
  gtk_window_set_child(window->window, gtk::add_find_bar(window->window, window->webview, layout));
  gtk::apply_default_icon(window->window, app->context.default_window_icon);
  install_window_keys(*window);
  install_downloads(*window, GTK_BOX(layout));
  gtk::keep_focus_in_web_view(window->window, window->webview);
  watch_page(*window);
  gtk::handle_page_permissions(window->window, window->webview, window->permission_pages,
                               gtk::page_permissions_file(app->context.config.identifier));
  g_signal_connect(window->webview, "ready-to-show", G_CALLBACK(on_ready_to_show), window.get());
  g_signal_connect(window->webview, "close", G_CALLBACK(on_close_requested_by_page), window.get());
  g_signal_connect(window->window, "destroy", G_CALLBACK(forget_destroyed_window), window.get());

  std::lock_guard lock(app->windows_mutex);
  app->windows.emplace(window->label, window);
  return window;
}

void show_app_window(WindowCore& window) {
  if (!window.window || !window.webview) return;
  auto app = window.app.lock();
  auto main = app ? main_window_of(*app) : nullptr;
  GdkRectangle requested{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(window.webview), &requested);
  std::optional<GdkRectangle> area = monitor_area(main ? main->window : nullptr);
  gtk_window_set_default_size(
      window.window,
      requested_or(requested.width, kDefaultWidth, area ? std::optional<int>(area->width) : std::nullopt),
      requested_or(requested.height, kDefaultHeight, area ? std::optional<int>(area->height) : std::nullopt));
  gtk_window_present(window.window);
}

}  // namespace velomir::shell::detail
