/*
 * Collects the windows without a transient parent first, then presents each; with none, nothing
 * happens.
 */
#include "shell/gtk/desktop/front_window.hpp"

#include <vector>

namespace velomir::shell::gtk {

void bring_to_front(GtkApplication* app, const std::string& activation_token) {
  // Presenting reorders the application's list of windows: walk a copy.
  std::vector<GtkWindow*> windows;
  // The list belongs to GTK and is not freed here.
  for (GList* item = gtk_application_get_windows(app); item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_window_get_transient_for(window) == nullptr) windows.push_back(window);
  }
  for (GtkWindow* window : windows) {
    // Set before presenting, so that the request for focus can carry the token.
    if (!activation_token.empty()) gtk_window_set_startup_id(window, activation_token.c_str());
    gtk_window_present(window);
  }
}

}  // namespace velomir::shell::gtk
