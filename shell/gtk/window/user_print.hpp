// The user's own print (Ctrl+P when the page leaves it, the right-click menu's
// "Afdrukken…"): the engine's print operation on the window's web view, which no
// sandbox or script of the page can refuse, unlike the page's window.print(). The
// bridge's print_page and the page's own print() keep their own rules.
#pragma once

#include <webkit/webkit.h>

namespace velomir::shell::gtk {

// Opens the print dialog for what `view` shows, over its window, soon after; nothing
// while the user's dialog of that view is open or about to open, so a held Ctrl+P opens
// one dialog.
void print_for_user(WebKitWebView* view);

}  // namespace velomir::shell::gtk
