// A window's say over its page's navigations: the top-level check (asked by the web
// process before a request goes out, and once more at the response), new-window
// requests, and hand-offs to the desktop.
#pragma once

#include <string>

#include <webkit/webkit.h>

#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velomir::shell::gtk {

struct WebkitWindow;

// Connects the window's policy decisions and new-window requests.
void watch_page_policy(WebkitWindow& window);

// The guard of the app, which decides which new-window targets go to the desktop, also
// for a request from a window it doesn't guard itself; empty once "main" is gone.
NavigationHandler app_guard(WebkitWindow& window);

// Asks the window's rules about a top-level navigation to `uri`; true lets it go on. A
// target the URL parser rejects is refused.
bool admit_top_level(WebkitWindow& window, const std::string& uri);

// Hands `target` to the desktop's default handler when the user's latest press in the
// window is fresh and unused and came before the navigation to it set off, and uses it
// up; otherwise does nothing. True when handed.
bool hand_off_for_user(WebkitWindow& window, const url::Url& target);

}  // namespace velomir::shell::gtk
