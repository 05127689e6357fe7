// The input world's reports, taken from that world's contexts only: presses go to the
// window's activation record (the top document's marked as its own), the top
// document's clicked links to the desktop's schemes to the guard, its focus and
// visibility to the window questions' state.
#pragma once

namespace velomir::shell::chromium {

struct ChromiumWindow;
struct ScriptTarget;

// The reports of `target`'s input worlds (the window's page, or one of its frames of
// other sites, whose presses count as the page's but never as the top document's).
void watch_input_reports(ChromiumWindow& window, ScriptTarget& target);

}  // namespace velomir::shell::chromium
