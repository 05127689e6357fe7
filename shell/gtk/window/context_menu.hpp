// The right-click menu of a window's page offers only what works, and what it offers
// works: opening a link, an image, a video or a sound in a new window follows the
// new-window rules with the choice as the user's action (chosen_new_window.hpp); such
// an item for a target no rule opens, a frame's, and the developer tools' are left out;
// the page's own menu offers printing it ("Afdrukken…", user_print.hpp). Copying,
// saving (by the download rules) and the rest are the engine's, as they come.
#pragma once

namespace velomir::shell::gtk {

struct WebkitWindow;

// Reviews every menu the window's web view is about to show.
void install_context_menu(WebkitWindow& window);

}  // namespace velomir::shell::gtk
