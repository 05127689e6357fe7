#include "shell/gtk/window/remembered_window.hpp"

#include <optional>
#include <string>

#include "shell/files/window_state.hpp"
#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/gtk/core/private_file.hpp"

namespace velomir::shell::gtk {

namespace {

// Larger files are not ours; they are not even read.
std::optional<files::WindowState> read_state(const std::string& path) {
  std::optional<std::string> contents = read_private_file(path, files::kMaxWindowStateFileSize);
  if (!contents) return std::nullopt;
  return files::parse_window_state(*contents);
}

// The monitor the window will most likely open on; GTK 4 opens new windows on the
// display's first one unless the window manager decides otherwise.
std::optional<Size> screen_size(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GListModel* monitors = display ? gdk_display_get_monitors(display) : nullptr;
  if (!monitors || g_list_model_get_n_items(monitors) == 0) return std::nullopt;
  GObjectPtr<GdkMonitor> monitor(static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0)));
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor.get(), &area);
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return Size{area.width, area.height};
}

struct Remembered {
  std::string path;
};

// Written beside the old file and renamed over it, so a crash while saving leaves the
// previous state whole.
void save_state(GtkWindow* window, const std::string& path) {
  files::WindowState state;
  gtk_window_get_default_size(window, &state.width, &state.height);
  if (state.width <= 0 || state.height <= 0) {
    state.width = gtk_widget_get_width(GTK_WIDGET(window));
    state.height = gtk_widget_get_height(GTK_WIDGET(window));
  }
  state.maximized = gtk_window_is_maximized(window);
  state.full_screen = gtk_window_is_fullscreen(window);
  if (state.width <= 0 || state.height <= 0) return;
  (void)write_private_file(path, files::serialize_window_state(state));  // unsaved: defaults next time
}

gboolean on_close_request(GtkWindow* window, gpointer data) {
  save_state(window, static_cast<Remembered*>(data)->path);
  return FALSE;  // close as usual
}

}  // namespace

void remember_window(GtkWindow* window, const std::string& identifier, const std::string& label,
                     Size default_size, Size minimum) {
  auto* remembered = new Remembered{files::window_state_file(identifier, label)};
  std::optional<files::WindowState> state = read_state(remembered->path);
  Size size = default_size;
  if (state) size = fit_window_size({state->width, state->height}, minimum, screen_size(window));
  gtk_window_set_default_size(window, size.width, size.height);
  if (state && state->maximized) gtk_window_maximize(window);
  if (state && state->full_screen) gtk_window_fullscreen(window);
  g_signal_connect_data(window, "close-request", G_CALLBACK(on_close_request), remembered,
                        [](gpointer data, GClosure*) { delete static_cast<Remembered*>(data); },
                        G_CONNECT_DEFAULT);
}

}  // namespace velomir::shell::gtk
