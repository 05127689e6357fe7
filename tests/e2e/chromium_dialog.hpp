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

}  // namespace velomir::e2e
