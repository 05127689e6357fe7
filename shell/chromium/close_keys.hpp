// Ctrl+Q and Ctrl+W close the window whatever the page does with them, as in the WebKit
// engine. Chromium's app window leaves every key to the page first and has no Ctrl+Q of
// its own: a world of the controller's own in the page's frames sees the trusted key
// before any of the page's handlers, and the window is closed as its close button
// closes it (Ctrl+W only when the page kept it from Chromium). The page's beforeunload
// is asked first either way, and Chromium's own question keeps a page the user stays on.
#pragma once

#include <string_view>

namespace velomir::shell::chromium {

struct ChromiumWindow;

inline constexpr std::string_view kCloseKeysWorld = "velomir-close-keys";
inline constexpr std::string_view kCloseKeysBinding = "__velomirCloseKey";

// Sent before the page runs (its set-up), so its first document has the world.
void watch_close_keys(ChromiumWindow& window);

}  // namespace velomir::shell::chromium
