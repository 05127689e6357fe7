// "Process a URLPatternInit": fills a dictionary from its base URL and canonicalizes it,
// either as patterns (construction) or as URL components (test/exec input).
#pragma once

#include "base/result.hpp"
#include "url/url_pattern.hpp"

namespace velomir::url::pattern {

enum class InitType {
  kPattern,  // values are pattern strings; absent components stay absent
  kUrl,      // values are URL components, canonicalized; absent ones become ""
};

Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type);

}  // namespace velomir::url::pattern
