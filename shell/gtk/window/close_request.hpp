// Closing the windows of the GTK backend, each page having its say first (the rule:
// shell/window_close.hpp, shell/close_together.hpp). Every way of closing comes here:
// the window manager's close and Ctrl+W (the window's close request), Ctrl+Q (the app's
// end), closing "main" (the app's end: every window, "main" last), a window with the
// popups tied to it. The engine runs the page's beforeunload (try-close); when the page
// wants, the user is asked, and "Blijven" keeps window, page and text.
#pragma once

namespace velomir::shell::gtk {

struct WebkitApp;
struct WebkitWindow;

// Takes the window's close requests, its page's beforeunload questions and its page's
// own window.close(). Call at assembly, before the window's record is set to be
// forgotten on destroy.
void watch_close_requests(WebkitWindow& window);

// The user ends the app (Ctrl+Q): every window's page is asked, "main"'s last; one that
// stays calls it off. Asked again while that runs, everything closes at once.
void end_app(WebkitApp& app);

// Closes every window without asking any page, each saving what it keeps on closing:
// for the stop signals. The session ends on SIGTERM and SIGHUP and won't wait for a
// question that may have no one to see it; Ctrl+C in a terminal is an explicit end.
void close_every_window_unasked(WebkitApp& app);

}  // namespace velomir::shell::gtk
