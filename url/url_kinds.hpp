// Questions about a parsed URL that many places ask.
#pragma once

#include <string_view>

#include "url/url.hpp"

namespace velomir::url {

// A scheme of the web: http or https (as the URL parser gives it, in lower case).
inline bool is_http_or_https_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// An address of the web.
inline bool is_http_or_https(const Url& url) { return is_http_or_https_scheme(url.scheme); }

// Exactly about:blank, the empty document a new window starts with.
inline bool is_about_blank(const Url& url) {
  return url.scheme == "about" && url.has_opaque_path && url.opaque_path == "blank";
}

}  // namespace velomir::url
