// Windows come in kinds, and a window's rules come from its kind, never from checks on
// its label or on which handlers it was given. "main" is the guarded window with the
// script bridge; the web app opens the others, related to their opener, without bridge
// commands, showing their host: a popup (opened with window features, a sign-in) stays
// with the window that opened it, and an ordinary new window (a link to a new window,
// window.open without features) stands on its own beside the others. Closing "main"
// ends the app.
#pragma once

#include <string_view>

#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velomir::shell {

enum class WindowKind { kMain, kApp, kPopup };

// What a window of a kind is. Every backend assembles its windows from this record.
struct WindowKindRules {
  WindowKind kind;
  // Where its top document may go: the app's handler (the navigation guard), or the
  // kind's own fixed rule.
  bool guarded_by_app;
  NavigationDecision (*own_navigation)(const url::Url& target);
  // It opens on a built-in page, and a failed load or a crashed page is the app's to
  // recover from (the start page); otherwise the engine shows its own failure.
  bool app_recovers_failures;
  // Its size and state are kept for the next start under its label.
  bool remembers_geometry;
  // Its title shows where it is (the page's host), since nothing else in it does.
  bool shows_location_in_title;
  // Kept above the window that opened it and closed with it; otherwise a window of its
  // own that any other can come in front of.
  bool tied_to_opener;
  // Its page may close it (window.close()).
  bool page_may_close;
  // May call commands through the script bridge, as far as the capabilities say.
  bool has_bridge;
  // The window a later launch brings to the front, and whose closing ends the app.
  bool single_instance_role;
};

const WindowKindRules& rules_of(WindowKind kind);

// The kind of a window the web app opened, by the window features its opener gave. The
// HTML standard makes a window a popup when its features leave out any of the location
// and tool bars, the menu bar, resizing, scrollbars or the status bar, which any
// features text does for what it doesn't name (width=500,height=600 asks for a popup);
// without features everything is shown, and it is a new window. Engines pass on only
// some of the bars, so a size or place asked for counts as a popup's too.
struct OpenedWindowFeatures {
  bool location_bar = true;
  bool tool_bar = true;
  bool menu_bar = true;
  bool resizable = true;
  bool scrollbars = true;
  bool status_bar = true;
  bool placed = false;  // a size or a position was asked for
};
WindowKind kind_of_opened_window(const OpenedWindowFeatures& features);

// Where an app window may go: anywhere over http(s), since a sign-in passes through
// identity providers and second-factor pages of other sites, and the blank document a
// popup starts with. Never a file, a built-in page, the bridge or any other scheme; and
// nothing is handed to the desktop from it: the window itself goes there.
NavigationDecision app_window_navigation(const url::Url& target);

// What becomes of a new-window request (window.open, target "_blank", a modified
// click): an app window, or the app guard's hand-off rules.
enum class NewWindowRoute { kAppWindow, kHandOff };

// An app window for a target the opener's own rules admit over http(s), and for an
// empty or blank target (a popup its page fills or sends somewhere afterwards). The
// blank, data and built-in addresses a guard also admits don't count as an origin
// that was admitted: they go the hand-off way, which opens nothing for them.
NewWindowRoute route_new_window(const NavigationHandler& opener_rules, std::string_view target);

// Whether a new-window request routed to the hand-off way goes to the desktop: exactly
// when the app's guard would hand off a navigation to it.
bool hands_off_new_window(const NavigationHandler& app_guard, const url::Url& target);

}  // namespace velomir::shell
