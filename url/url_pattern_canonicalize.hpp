// Encoding callbacks: each canonicalizes a piece of one URL component by running the
// URL parser on a dummy URL, so that patterns and URLs are normalized the same way.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velomir::url::pattern {

Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value);
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
Result<std::string> canonicalize_port(std::string_view port_value,
                                      std::string_view protocol_value);
// The component compiler knows no protocol when it canonicalizes a port pattern.
Result<std::string> canonicalize_port_without_protocol(std::string_view port_value);
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace velomir::url::pattern
