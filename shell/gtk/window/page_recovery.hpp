// What a window shows when its page fails: a failed load of an admitted page, or a web
// process that ended. Which failures count is the engine glue's to tell; what the
// window shows instead is the app's (its page-failure handler), for a kind whose
// failures the app recovers. Other windows show the engine's own failure page.
#pragma once

namespace velomir::shell::gtk {

struct WebkitWindow;

// Also tells the app of each page the window commits to showing at its top, and keeps
// a guarded window's web page from being replaced by an opaque document.
void watch_page_failures(WebkitWindow& window);

}  // namespace velomir::shell::gtk
