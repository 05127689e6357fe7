// Brings the app's window to the front of the desktop, for a click elsewhere that asked
// for it (a notification, say).
#pragma once

#include <string>

#include <gtk/gtk.h>

namespace velomir::shell::gtk {

// Presents the app's own top-level windows: those that are no other window's
// transient (a dialog or a popup comes along with its parent). `activation_token`, when
// not empty, is the token the desktop handed over with the click, which lets the window
// manager give the window the focus as the answer to that click.
void bring_to_front(GtkApplication* app, const std::string& activation_token);

}  // namespace velomir::shell::gtk
