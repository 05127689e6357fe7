// Keyboard focus that stays in the page: Tab past the page's last element (or Shift+Tab
// past its first) must come round to the page again, as in a browser tab.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace velomir::shell::gtk {

// Watches `window`'s focus and brings it back to `webview` whenever the engine hands
// it on to a widget of its own inside the web view.
void keep_focus_in_web_view(GtkWindow* window, WebKitWebView* webview);

}  // namespace velomir::shell::gtk
