// The web app's own new windows on Chromium: a popup (window.open with window features)
// or a new window of its own (a link to a new window, window.open without features),
// each one of Chromium's popup windows, never a tabbed one. The opener decides when its
// page asks (Page.windowOpen): only for a fresh press of its top document, one window
// per press; Chromium's page target for the window comes after it, paused, and becomes an
// app window before it runs, or is closed before it loads.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "shell/chromium/devtools_connection.hpp"
#include "shell/chromium/target_sessions.hpp"
#include "shell/window_kind.hpp"

namespace velomir::shell::chromium {

struct ChromiumApp;
struct ChromiumWindow;

// The window Chromium makes for a Page.windowOpen's windowFeatures: a new window of its
// own when the features carry the mark the page scripts add to a request without
// features ("persistent", which Chromium otherwise leaves alone), a popup for any other
// popup's features, and none for a request Chromium gives a tabbed browser window (its
// features name the tool bar: only a request that got past the page scripts).
std::optional<WindowKind> kind_of_chromium_window(const nlohmann::json& window_features);

// The opener's decision about the next page target it opens: `kind`, or none.
void expect_new_window(ChromiumWindow& opener, std::optional<WindowKind> kind);

// Whether a page target just created (Target.targetCreated's targetInfo) is a new window
// one of the app's windows decided to open.
bool is_expected_new_window(ChromiumApp& app, const nlohmann::json& target_info);

// The opener's decision about a paused page target it opened (the oldest one left: its
// page targets come in the order it asked for them); none when no window of the app's
// opened it or its opener said no.
std::optional<WindowKind> take_new_window_verdict(ChromiumApp& app, const AttachedTarget& target);

// The target becomes an app window of `kind`, set up before it runs.
void adopt_new_window(ChromiumApp& app, DevToolsConnection& connection, const AttachedTarget& target,
                      WindowKind kind);

// The windows kept with `window` (popups it opened) close with it.
void close_popups_of(ChromiumApp& app, const ChromiumWindow& window);

}  // namespace velomir::shell::chromium
