// New windows the user asks for by name in the window's own right-click menu ("Open Link
// in New Window", "Open Image in New Window"): the rules of a page's new-window request
// (an app window for a target of an origin the window's rules admit, the desktop for
// what the app's guard hands off), with the choice as the user's action, used up by
// the one thing it opens.
#pragma once

#include <string>

namespace velomir::shell::gtk {

struct WebkitWindow;

enum class ChosenWindowRoute { kAppWindow, kDesktop, kNowhere };

// Where a new window for `uri` would go from `window`. Nowhere for what no rule opens
// (a data, blob, file or script address): the menu doesn't offer it.
ChosenWindowRoute chosen_window_route(WebkitWindow& window, const std::string& uri);

// The user chose to open `uri` in a new window: it opens there, or goes to the desktop,
// once.
void open_chosen_window(WebkitWindow& window, const std::string& uri);

}  // namespace velomir::shell::gtk
