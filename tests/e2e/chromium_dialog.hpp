// Chromium's page dialogs as a test sees them: alert, confirm, prompt and its "Leave
// app?" question are drawn inside the page's window, at the middle of its top, not as
// X windows of their own; a dialog shows where that spot is no longer the page's colour.
#pragma once

#include <string>

#include "tests/e2e/harness.hpp"

namespace velomir::e2e {

// The colour of `window`'s pixel at (x, y), as "#RRGGBB"; empty when it can't be read.
std::string colour_at(const Desktop& desktop, const std::string& window, int x, int y);

// Whether one of Chromium's dialogs covers the top of `window`, whose page is all
// `page_colour` ("#RRGGBB") there.
bool chromium_dialog_shown(const Desktop& desktop, const std::string& window, const std::string& page_colour);

// The colour of the spot where the dialog is drawn, inside the window: the dialog's own
// (white in the tests' theme), the page's, or neither where another window covers it.
std::string colour_of_dialog_spot(const Desktop& desktop, const std::string& window);
inline constexpr const char* kChromiumDialogColour = "#FFFFFF";

}  // namespace velomir::e2e
