#include "shell/gtk/remembered_window.hpp"

#include <glib/gstdio.h>

#include <optional>

namespace velomir::shell::gtk {

namespace {

// Larger files are not ours; they are not even read.
constexpr goffset kMaxStateFile = 4096;

std::string state_file(const std::string& identifier, const std::string& label) {
  return std::string(g_get_user_state_dir()) + G_DIR_SEPARATOR_S + identifier + G_DIR_SEPARATOR_S +
         "window-" + label + ".state";
}

std::optional<WindowState> read_state(const std::string& path) {
  GStatBuf info;
  if (g_stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxStateFile) {
    return std::nullopt;
  }
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
  std::optional<WindowState> state = parse_window_state(std::string_view(contents, length));
  g_free(contents);
  return state;
}

// The monitor the window will most likely open on; GTK 4 opens new windows on the
// display's first one unless the window manager decides otherwise.
std::optional<Size> screen_size(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GListModel* monitors = display ? gdk_display_get_monitors(display) : nullptr;
  if (!monitors || g_list_model_get_n_items(monitors) == 0) return std::nullopt;
  auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0));
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  g_object_unref(monitor);
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return Size{area.width, area.height};
}

struct Remembered {
  std::string path;
};

// Written beside the old file and renamed over it, so a crash while saving leaves the
// previous state whole.
void save_state(GtkWindow* window, const std::string& path) {
  WindowState state;
  gtk_window_get_default_size(window, &state.width, &state.height);
  if (state.width <= 0 || state.height <= 0) {
    state.width = gtk_widget_get_width(GTK_WIDGET(window));
    state.height = gtk_widget_get_height(GTK_WIDGET(window));
  }
  state.maximized = gtk_window_is_maximized(window);
  state.full_screen = gtk_window_is_fullscreen(window);
  if (state.width <= 0 || state.height <= 0) return;
  gchar* folder = g_path_get_dirname(path.c_str());
  g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  std::string text = serialize_window_state(state);
  g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                           G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
}

gboolean on_close_request(GtkWindow* window, gpointer data) {
  save_state(window, static_cast<Remembered*>(data)->path);
  return FALSE;  // close as usual
}

}  // namespace

void remember_window(GtkWindow* window, const std::string& identifier, const std::string& label,
                     Size default_size, Size minimum) {
  auto* remembered = new Remembered{state_file(identifier, label)};
  std::optional<WindowState> state = read_state(remembered->path);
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
