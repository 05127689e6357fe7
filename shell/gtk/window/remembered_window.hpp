// Windows that open as they were left: size, maximized and full-screen state are kept
// in a state file per window under $XDG_STATE_HOME/<identifier>/. GTK 4 gives an app no
// say over its window's position, so the window manager places it.
#pragma once

#include <string>

#include <gtk/gtk.h>

#include "shell/gtk/window/window_state.hpp"

namespace velomir::shell::gtk {

// Gives `window` its remembered size and state (or `default_size` when there is none
// worth having) before it is shown, and saves them whenever it closes.
void remember_window(GtkWindow* window, const std::string& identifier, const std::string& label,
                     Size default_size, Size minimum);

}  // namespace velomir::shell::gtk
