// Windows come in kinds, and a window's rules come from its kind. "main" is the guarded
// window with the script bridge; an app window is one the web app opened (a sign-in
// popup, a new window of its own origin): related to its opener, without bridge
// commands, showing its host, closed with "main".
#pragma once

#include <string_view>

#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velomir::shell {

enum class WindowKind { kMain, kApp };

// Where an app window may go: anywhere over http(s), since a sign-in passes through
// identity providers and second-factor pages of other sites, and the blank document a
// popup starts with. Never a file, a built-in page, the bridge or any other scheme; and
// nothing is handed to the desktop from it: the window itself goes there.
NavigationDecision app_window_navigation(const url::Url& target);

// What becomes of a new-window request (window.open, target "_blank", a modified
// click): an app window, or the opener's hand-off rules.
enum class NewWindowRoute { kAppWindow, kHandOff };

// An app window for a target the opener's own rules admit over http(s), and for an
// empty or blank target (a popup its page fills or sends somewhere afterwards). The
// blank, data and built-in addresses a guard also admits don't count as an origin
// that was admitted: they go the hand-off way, which opens nothing for them.
NewWindowRoute route_new_window(const NavigationHandler& opener_rules, std::string_view target);

}  // namespace velomir::shell
