// Questions about a parsed URL that many places ask.
#pragma once

#include <string_view>

#include "url/url.hpp"

namespace velomir::url {

// An address of the web: its scheme is http or https.
inline bool is_http_or_https(const Url& url) { return url.scheme == "http" || url.scheme == "https"; }

// Exactly about:blank, the empty document a new window starts with.
inline bool is_about_blank(const Url& url) {
  return url.scheme == "about" && url.has_opaque_path && url.opaque_path == "blank";
}

}  // namespace velomir::url
