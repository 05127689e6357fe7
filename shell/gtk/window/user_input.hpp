// The user's presses in a window's page, counted before the page sees them, so the
// user-activation rule can tell a fresh action of the user's from a page acting alone.
#pragma once

#include <webkit/webkit.h>

namespace velomir::shell::gtk {

struct WebkitWindow;

// Counts presses (keys, buttons, touches) that go to the page, not to the window's own
// bars, and the top document's reports of the presses it received.
void watch_user_input(WebkitWindow& window);

}  // namespace velomir::shell::gtk
