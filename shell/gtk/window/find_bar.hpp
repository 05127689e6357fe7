// Finding text in the page: a search bar above the web view, driven by the engine's
// find controller, with Dutch labels.
#pragma once

#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace velomir::shell::gtk {

// Puts a (closed) find bar above `content`, searching `webview`; returns the widget to
// place in `window`. The bar belongs to the window from then on.
GtkWidget* add_find_bar(GtkWindow* window, WebKitWebView* webview, GtkWidget* content);

// Opens the bar (or, when open, selects its text) and gives it the keyboard.
bool open_find_bar(GtkWindow* window);
// Moves to the next (or previous) match; false when the bar is closed.
bool find_again(GtkWindow* window, bool backward);
// Closes the bar and gives the keyboard back to the page; false when it was closed.
bool close_find_bar(GtkWindow* window);

// What the bar says about the matches of a non-empty search.
std::string match_count_text(unsigned matches);

}  // namespace velomir::shell::gtk
