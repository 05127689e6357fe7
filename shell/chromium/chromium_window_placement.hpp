// Chromium remembers where its app windows were (Default/Preferences,
// "browser.app_window_placement", by the --app address) and opens them there again.
// VeloMir's own state file is the one that says how "main" opens, as in the WebKit
// engine, so Chromium's memory of it is forgotten before each start.
#pragma once

#include <string>

#include "base/result.hpp"

namespace velomir::shell::chromium {

// Removes the app windows' placements from the profile `profile`'s preferences, keeping
// everything else; nothing is written when there are none (or no preferences yet).
Result<void> forget_app_window_placement(const std::string& profile);

}  // namespace velomir::shell::chromium
