// The page Chromium's app window opens on: `--app=about:blank` gives a tabbed browser
// window instead of an app window, so the window starts on a data: page of the start
// page's colour (no flash of white) and the controller navigates it from there.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velomir::shell::chromium {

// A data: URL of an empty page with `background` ("#rgb" or "#rrggbb") and `title` (the
// window's title until the first navigation). An error for any other colour text.
Result<std::string> blank_page_url(std::string_view background, std::string_view title);

}  // namespace velomir::shell::chromium
