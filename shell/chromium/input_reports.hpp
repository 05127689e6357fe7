// The input world's reports, taken from that world's contexts only: presses go to the
// window's activation record (the top document's marked as its own), the top
// document's focus and visibility to the window questions' state.
#pragma once

namespace velomir::shell::chromium {

struct ChromiumWindow;

void watch_input_reports(ChromiumWindow& window);

}  // namespace velomir::shell::chromium
