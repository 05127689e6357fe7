// The keys people expect of a web-app window: reload, zoom, back and forward, print,
// find, full screen and close.
#pragma once

#include "shell/gtk/window/zoom_memory.hpp"  // what the zoom keys change is remembered per site
#include "shell/zoom_ladder.hpp"

namespace velomir::shell::gtk {

struct WebkitWindow;

// Binds the keys (and Ctrl with the mouse wheel) to `window`'s web view. Every page
// change they cause goes through the web view's own navigation, so the navigation
// guard decides on it as on any other. The page has first say over every key but
// Ctrl+W and Ctrl+Q, which always close, and Alt with an arrow, which the engine never
// hands back.
void install_window_keys(WebkitWindow& window);

}  // namespace velomir::shell::gtk
