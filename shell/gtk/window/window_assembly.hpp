// One assembly of a window of the GTK backend from its kind, for "main" and app
// windows alike: the web view, the window around it and everything every window has
// (keys, find, downloads, focus, the page's policy, presses, credentials, failures,
// permission prompts), in the one order that works.
#pragma once

#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "base/result.hpp"
#include "shell/gtk/window/window_state.hpp"

namespace velomir::shell::gtk {

struct WebkitApp;
struct WebkitWindow;

struct WindowLook {
  std::string title;  // for a kind whose title doesn't show its location
  Size size;          // the first size; a kind that remembers its geometry may differ
  std::optional<Size> min_size;
  std::string background_color;  // CSS; empty: the engine's own
};

// Builds `window` (its label, kind and handlers already set) for `app`. An app window's
// web view is related to `opener`'s: one web process, session and page scripts.
Result<void> assemble_window(WebkitApp& app, WebkitWindow& window, const WindowLook& look,
                             WebKitWebView* opener = nullptr);

}  // namespace velomir::shell::gtk
