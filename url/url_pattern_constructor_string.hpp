// Splits a URL pattern string such as "https://*.example.com/:path*" into its component
// patterns. Works on lenient tokens so that pattern syntax never reads as a separator.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "url/url_pattern.hpp"

namespace velomir::url::pattern {

Result<UrlPatternInit> parse_constructor_string(std::string_view input);

}  // namespace velomir::url::pattern
