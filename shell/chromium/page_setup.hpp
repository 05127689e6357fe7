// A window's page target made the app's window before it runs anything of the app's:
// the page's scripts (the bridge object, the plug-ins'), the input world, the
// bindings, and the watchers of its navigations, failures and state; then it runs and
// goes to the window's start page.
#pragma once

namespace velomir::shell::chromium {

struct ChromiumWindow;

// The window has its target and session; it is ready once Chromium took the set-up.
void set_up_page(ChromiumWindow& window);

}  // namespace velomir::shell::chromium
