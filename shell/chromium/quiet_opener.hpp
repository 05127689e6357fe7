// Chromium's own ways to the desktop's handlers are `xdg-open` and `xdg-email`, run for
// a mailto: address even when the page went there on its own, and for a download the
// user opens. Every hand-off of VeloMir's goes through the window's rules and a fresh
// press instead, so Chromium gets programs of those names that open nothing.
#pragma once

#include <string>

#include "base/result.hpp"

namespace velomir::shell::chromium {

// Makes (or finds) the folder `folder` holding those programs, private to the user.
// Its path is put before the others on Chromium's PATH.
Result<void> make_quiet_opener(const std::string& folder);

// `path_variable` (PATH's value) with `folder` first.
std::string path_with_quiet_opener(const std::string& folder, const std::string& path_variable);

}  // namespace velomir::shell::chromium
