// New-window requests of a window's page (window.open, target "_blank", a form with a
// new target, a click with Ctrl, Shift or the middle button) that open an app window:
// for a target of an origin the window's rules admit, or an empty or blank one. Only
// for a fresh press of the user's in the window's top-level document, and one window per
// press, as browsers' popup blockers do: a page's script alone, a frame, or the second
// window of one click opens nothing. Other targets keep the hand-off rules.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/window_kind.hpp"

namespace velomir::shell::gtk {

struct WebkitWindow;

// Which way a new-window request of `window`'s page goes.
NewWindowRoute new_window_route(const WebkitWindow& window, WebKitNavigationAction* action);

// For the engine's "create": the new app window's web view, or null when the request
// may not open one. The engine loads the target into it and reports when to show it.
GtkWidget* open_app_window(WebkitWindow& opener, WebKitNavigationAction* action);

// For a modified click, which the engine would follow in the same window: opens an app
// window (when it may) and loads the click's request into it.
void open_app_window_with_request(WebkitWindow& opener, WebKitNavigationAction* action);

}  // namespace velomir::shell::gtk
