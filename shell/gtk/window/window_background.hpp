// A window's colour before its page has painted anything.
#pragma once

#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace velomir::shell::gtk {

// Paints `window` and `webview` in `color` (any CSS colour) from their first frame,
// so the window doesn't flash the theme's grey and the engine's white before the page
// draws. False (and nothing changed) when the colour can't be parsed.
bool paint_window_background(GtkWindow* window, WebKitWebView* webview, const std::string& color);

}  // namespace velomir::shell::gtk
