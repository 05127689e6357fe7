#include "shell/gtk/downloads/download_only_window.hpp"

#include <string>

#include "shell/gtk/core/webkit_window.hpp"

namespace velomir::shell::gtk {

namespace {

// Nothing committed yet, or only the blank document a popup starts with.
bool has_shown_nothing(const WebkitWindow& window) {
  return window.shown_top.empty() || window.shown_top.rfind("about:blank", 0) == 0;
}

}  // namespace

std::shared_ptr<WebkitWindow> window_for_download(const std::shared_ptr<WebkitWindow>& started_in) {
  if (!started_in || !started_in->window) return started_in;
  std::shared_ptr<WebkitWindow> opener = started_in->opener.lock();
  if (!opener || !opener->window || !has_shown_nothing(*started_in)) return started_in;
  // Closed from the loop, once the engine has finished telling of the download's start,
  // and the usual way: its blank page has nothing to ask.
  std::weak_ptr<WebkitWindow> weak = started_in;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto window = static_cast<std::weak_ptr<WebkitWindow>*>(data)->lock();
        if (window && window->window) gtk_window_close(window->window);
        return G_SOURCE_REMOVE;
      },
      new std::weak_ptr<WebkitWindow>(weak), [](gpointer data) { delete static_cast<std::weak_ptr<WebkitWindow>*>(data); });
  return opener;
}

}  // namespace velomir::shell::gtk
