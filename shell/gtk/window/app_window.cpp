#include "shell/gtk/window/app_window.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/window/window_assembly.hpp"
#include "shell/gtk/core/webkit_window.hpp"
#include "shell/window_kind.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr int kDefaultWidth = 1000;
constexpr int kDefaultHeight = 720;
// Below this a page's requested size makes no usable window.
constexpr int kSmallest = 100;

OpenedWindowFeatures features_of(WebKitWindowProperties* properties) {
  GdkRectangle placed{};
  webkit_window_properties_get_geometry(properties, &placed);
  return {static_cast<bool>(webkit_window_properties_get_locationbar_visible(properties)),
          static_cast<bool>(webkit_window_properties_get_toolbar_visible(properties)),
          static_cast<bool>(webkit_window_properties_get_menubar_visible(properties)),
          static_cast<bool>(webkit_window_properties_get_resizable(properties)),
          static_cast<bool>(webkit_window_properties_get_scrollbars_visible(properties)),
          static_cast<bool>(webkit_window_properties_get_statusbar_visible(properties)),
          placed.x != 0 || placed.y != 0 || placed.width > 0 || placed.height > 0};
}

// The engine has given the window its opener's features by now: a popup, or a new
// window of its own.
void on_ready_to_show(WebKitWebView* webview, gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  window->kind = kind_of_opened_window(features_of(webkit_web_view_get_window_properties(webview)));
  show_app_window(*window);
}

// The monitor the opener is on (or the display's first), for the largest size a page may ask.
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

std::shared_ptr<WebkitWindow> build_app_window(WebkitWindow& opener) {
  auto app = opener.webkit_app();
  if (!app || !opener.webview) return nullptr;
  auto window = std::make_shared<WebkitWindow>();
  window->app = app;
  window->kind = WindowKind::kApp;
  window->opener = app->window_of(opener.webview);
  window->permission_pages = opener.permission_pages;
  // Labelled once its web view exists, by the engine's page identifier.
  if (!assemble_window(*app, *window, WindowLook{{}, {kDefaultWidth, kDefaultHeight}, std::nullopt, {}},
                       opener.webview)) {
    return nullptr;
  }
  window->label = "app-" + std::to_string(webkit_web_view_get_page_id(window->webview));
  g_signal_connect(window->webview, "ready-to-show", G_CALLBACK(on_ready_to_show), window.get());
  app->add_window(window);
  return window;
}

void show_app_window(WebkitWindow& window) {
  if (!window.window || !window.webview) return;
  auto opener = window.opener.lock();
  GtkWindow* beside = opener ? opener->window : nullptr;
  if (window.rules().tied_to_opener && beside) {
    gtk_window_set_transient_for(window.window, beside);
    // Closing its opener asks its page too (close_request.cpp); this is the backstop.
    gtk_window_set_destroy_with_parent(window.window, TRUE);
  }
  GdkRectangle requested{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(window.webview), &requested);
  std::optional<GdkRectangle> area = monitor_area(beside);
  gtk_window_set_default_size(
      window.window,
      requested_or(requested.width, kDefaultWidth, area ? std::optional<int>(area->width) : std::nullopt),
      requested_or(requested.height, kDefaultHeight, area ? std::optional<int>(area->height) : std::nullopt));
  gtk_window_present(window.window);
}

}  // namespace velomir::shell::gtk
