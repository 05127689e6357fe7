// What the window shows when its page fails, and what it commits to: a failed load of
// an admitted page (Chromium's error page) or a crashed renderer goes to the window's
// page-failure handler, whose answer the window loads; each committed top-level page
// is told to the page-load handler. A top document that arrived unjudged (served
// without a request, by a service worker or from history) and that the rules don't
// admit is left at once, as is an opaque document put in place of a web page.
#pragma once

namespace velomir::shell::chromium {

struct ChromiumWindow;

void watch_page_failures(ChromiumWindow& window);

}  // namespace velomir::shell::chromium
