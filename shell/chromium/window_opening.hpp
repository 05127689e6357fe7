// Chromium gives a link to a new window, and window.open without window features, a
// tabbed browser window (an address bar, its menus, sign-in). The page scripts here make
// every such request one for a popup window instead, before Chromium decides: a page
// script of the page's own world gives window.open without features the features
// "popup,persistent" (the second a mark for the controller: a new window of its own, not
// a popup), and a world of the controller's own (isolated: the page reaches none of it)
// takes a trusted click on a link to a new window, cancels Chromium's tab and tells the
// controller, which hands it off or opens it as window.open from that world would; a
// form sent to a new window of the page's own origin goes to a popup that world opens
// for it, one for another origin is held back and told to the controller, which hands
// it off or has the world send it to a popup it opens. A request that gets past them
// still gets its tabbed window, which is closed before it loads (app_windows).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/chromium/script_setup.hpp"

namespace velomir::shell::chromium {

struct ChromiumApp;
struct ChromiumWindow;
struct ScriptTarget;

inline constexpr std::string_view kOpeningWorld = "velomir-windows";
inline constexpr std::string_view kOpeningBinding = "__velomirNewWindow";

// The page's own world: window.open without features asks for "popup,persistent".
std::string featureless_open_script();
// The controller's world: a trusted click on a link to a new window is reported, a form
// for a new window of the page's own origin gets a popup of its own, and one for another
// origin is reported (the first of a press) and sent where the controller says.
std::string new_window_link_script();

// The binding and both scripts, in the order a target takes them.
SetupCommands window_opening_commands();

// A page target Chromium made from its own right-click menu of one of the app's windows
// ("open link in new tab" or in an incognito window: no opener, at the address the
// user right-clicked), which is closed as any tabbed window is. The choice counts as the
// user's press: an address the window's rules admit opens as an app window, another
// site goes to the desktop by the rules; once per right click. False for any other.
bool open_menu_choice(ChromiumApp& app, const nlohmann::json& target_info);

// A report of a link to a new window in `target`: another site's goes to the desktop by
// the app's rules and the press rule; one for an app window is opened from the top
// document's own world, where Chromium asks the window (Page.windowOpen) about it.
void watch_new_window_links(ChromiumWindow& window, ScriptTarget& target);

}  // namespace velomir::shell::chromium
