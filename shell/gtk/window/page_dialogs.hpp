// A window's page dialogs (alert, confirm, prompt): VeloMir's own (page_dialog_window),
// naming the document that asked, one at a time (shell/page_dialog_turns.hpp). The
// page's beforeunload question is not one of them: it is left to the window's close.
#pragma once

namespace velomir::shell::gtk {

struct WebkitWindow;

// Handles `window`'s page dialogs from now on. Its close request must reach this first
// (a shown dialog holds the page, which the close asks): install it before anything
// else that handles the window's close.
void handle_page_dialogs(WebkitWindow& window);

// For a close of `window` that doesn't pass its close request (the app's end, which
// asks every page): ends a shown dialog and answers the page's further ones at once,
// as the close request does.
void end_page_dialogs_for_close(WebkitWindow& window);

}  // namespace velomir::shell::gtk
