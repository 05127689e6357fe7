// The keys people expect of a web-app window: reload, zoom, back and forward, print,
// find, full screen and close.
#pragma once

namespace velomir::shell::gtk {

struct WebkitWindow;

enum class ZoomChange { in, out, reset };

// The zoom level after one step from `current`, walking a fixed ladder of levels the
// way browsers do (so in-then-out returns to where one started), clamped at its ends.
double next_zoom_level(double current, ZoomChange change);

// Binds the keys (and Ctrl with the mouse wheel) to `window`'s web view. Every page
// change they cause goes through the web view's own navigation, so the navigation
// guard decides on it as on any other.
void install_window_keys(WebkitWindow& window);

}  // namespace velomir::shell::gtk
