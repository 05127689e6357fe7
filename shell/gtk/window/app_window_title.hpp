// The title bar of an app window: the page's title over the host it comes from, with a
// lock for https and a warning for plain http, so no page can pass itself off as the
// app or as another site.
#pragma once

#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace velomir::shell::gtk {

// Makes `window`'s title bar show where `webview` is, and keeps it current. The
// window's own title says the same ("<title> — <host>"), for the window list and
// assistive tools.
void show_location_in_title(GtkWindow* window, WebKitWebView* webview);

// The window title for a page `title` at `uri`: the title isolated, then its host.
std::string location_title(const std::string& title, const std::string& uri);

}  // namespace velomir::shell::gtk
