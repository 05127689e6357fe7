// Ctrl+Q and Ctrl+W close as in the WebKit engine, whatever the page does with them:
// Ctrl+Q ends the app, Ctrl+W closes its window ("main"'s ends the app). Chromium's app
// window leaves every key to the page first and has no Ctrl+Q of its own: a world of the
// controller's own, in every frame (a frame of another site in a process of its own as
// well), sees the trusted key before any of the page's handlers and keeps it from
// Chromium, whose own Ctrl+W would close "main" before the other windows had their say.
// The pages are asked through app_closing, which hears of their questions from here;
// Chromium's own question keeps a page the user stays on.
#pragma once

#include <string_view>

namespace velomir::shell::chromium {

struct ChromiumWindow;
struct ScriptTarget;

inline constexpr std::string_view kCloseKeysWorld = "velomir-close-keys";
inline constexpr std::string_view kCloseKeysBinding = "__velomirCloseKey";

// Sent before the page runs (its set-up), so its first document has the world.
void watch_close_keys(ChromiumWindow& window);
// The same for one of the window's frames of other sites, before it runs.
void watch_frame_close_keys(ChromiumWindow& window, ScriptTarget& frame);

}  // namespace velomir::shell::chromium
