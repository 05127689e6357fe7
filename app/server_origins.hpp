// Where a connection leads: the web-app address and the origins the window may show.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "url/url.hpp"

namespace velomir::app {

struct ServerOrigins {
  url::Url web_app_address;          // base + "/app/", parsed
  std::vector<std::string> origins;  // [web-app origin] or [web-app origin, issuer origin]
};

// Parses base + "/app/" as an absolute URL (its failure is the URL parser's message) and
// lists the serialized origins to admit: always the web app's, then the issuer's when the
// issuer parses and is https. An unusable issuer is left out without an error; equal
// entries are kept.
Result<ServerOrigins> server_origins(std::string_view base_address,
                                     const std::optional<std::string>& issuer);

}  // namespace velomir::app
