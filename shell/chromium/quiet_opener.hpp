// Chromium's own way to the desktop's handlers is `xdg-open`, run for a mailto: link
// even when the page navigated there on its own, and for a download the user opens.
// Every hand-off of VeloMir's goes through the window's rules and a fresh press
// instead, so Chromium gets an `xdg-open` of its own that opens nothing.
#pragma once

#include <string>

#include "base/result.hpp"

namespace velomir::shell::chromium {

// Makes (or finds) the folder `folder` holding that `xdg-open`, private to the user.
// Its path is put before the others on Chromium's PATH.
Result<void> make_quiet_opener(const std::string& folder);

// `path_variable` (PATH's value) with `folder` first.
std::string path_with_quiet_opener(const std::string& folder, const std::string& path_variable);

}  // namespace velomir::shell::chromium
