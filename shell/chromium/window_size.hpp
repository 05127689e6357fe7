// The window's inner size (the page's viewport) at the first start. Chromium's
// --window-size is the whole window, and what it puts above the page (an info bar, a
// title bar of its own) is known only once the page is laid out: the page is measured
// after its first load, and the window set to the size that gives the inner size asked
// for. No protocol call sets a minimum size: Chromium keeps its own. Later starts open
// at the size the user left the window at (window_geometry).
#pragma once

namespace velomir::shell::chromium {

struct ChromiumWindow;

void settle_inner_size(ChromiumWindow& window);

}  // namespace velomir::shell::chromium
