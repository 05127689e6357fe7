// Login dialogs only for the page the window's rules admitted.
#pragma once

namespace velomir::shell::gtk {

struct WebkitWindow;

// Credentials go only to the origin of the top-level page the window's rules admitted,
// and only while the window is loading or showing a page of it: a frame, a subresource
// or a refused site of another origin never gets a login dialog in this window. The
// desktop's own proxy may always ask: pages don't choose it.
void guard_credentials(WebkitWindow& window);

}  // namespace velomir::shell::gtk
