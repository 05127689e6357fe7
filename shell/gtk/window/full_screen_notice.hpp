// When a page goes full screen, the window says whose full screen it is and how to
// leave it: over the page, for a few seconds, and again when the pointer first comes to
// the top edge. The document that asked is named as the page's web process reports it
// (guard/web_extension/full_screen_reports.cpp): the engine doesn't say which frame
// asked. (An app window's title bar, its host, is hidden while the window fills the
// screen, and GTK shows it again as the window leaves full screen.)
#pragma once

#include <gtk/gtk.h>

namespace velomir::shell::gtk {

struct WebkitWindow;

// Puts `window`'s web view under the notice: the widget returned holds both, for the
// window's layout to take in the web view's place.
GtkWidget* add_full_screen_notice(WebkitWindow& window);

}  // namespace velomir::shell::gtk
