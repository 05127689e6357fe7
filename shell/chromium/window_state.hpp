// The window questions (focused, minimized, visible), answered at once on the UI thread
// from state kept current: the top document's reports and Chromium's own window state,
// asked anew whenever the page's focus or visibility changes. And the way to the front.
#pragma once

namespace velomir::shell::chromium {

struct ChromiumWindow;

// Asks Chromium for the window's state (normal, minimized, ...) and keeps it.
void refresh_window_state(ChromiumWindow& window);

// Shows the window in front: restored when minimized, then activated.
void bring_window_to_front(ChromiumWindow& window);

}  // namespace velomir::shell::chromium
