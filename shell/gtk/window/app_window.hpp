// App windows: the windows the web app opens (sign-in popups, new windows of its own
// origin). Each holds a web view related to its opener's, so both share a web process
// and the session, and window.opener, postMessage, the returned window object and
// window.close() work as in a browser. An app window has no bridge commands (no
// capability names it), goes only where app_window_navigation allows and shows its host
// in its title bar. A popup (opened with window features) is kept above its opener and
// closes with it; a new window without features stands on its own beside the others.
// Keys, find, downloads and page-permission prompts work in it as in "main"; its size
// and state are not remembered.
#pragma once

#include <memory>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace velomir::shell::gtk {

struct WebkitApp;
struct WebkitWindow;

// Builds a (hidden) app window for a new-window request of `opener`: a new window of
// its own until the engine tells that its opener gave it features. It counts among the
// app's windows at once, so its first request is judged by its own rules.
std::shared_ptr<WebkitWindow> build_app_window(WebkitWindow& opener);

// Shows the window (a popup above its opener): at the size the request asked for
// (window.open's features) within the monitor, or else 1000 × 720.
void show_app_window(WebkitWindow& window);

}  // namespace velomir::shell::gtk
