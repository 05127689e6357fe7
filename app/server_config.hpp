// What the application reads from a server's configuration answer (GET /api/config).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velomir::app {

// The web app's OpenID Connect issuer: the string at oidc.issuer when `body` is one JSON
// value (surrounding whitespace allowed) and that member is a string; otherwise nothing.
// Never fails: an answer that isn't JSON simply names no issuer.
std::optional<std::string> issuer_from_config(std::string_view body);

}  // namespace velomir::app
