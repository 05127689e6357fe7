// Reads a capability from its JSON description (the files in config/acl/capabilities/).
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "shell/acl/capability.hpp"

namespace velomir::config::tools {

// {
//   "identifier": "start-page",          required
//   "description": "...",                optional, default ""
//   "local": true,                       optional, default true
//   "remote_urls": ["https://x/*"],      optional
//   "windows": ["main"],                 optional
//   "webviews": [],                      optional
//   "permissions": ["allow-connect",     bare or "owner:name" identifiers, or objects
//                   {"identifier": "opener:allow-open-url", "allow": [...], "deny": [...]}],
//   "platforms": ["linux", "windows"]    optional, absent means every platform
// }
// Unknown members are errors, so that a misspelt one cannot silently widen a grant.
Result<shell::acl::Capability> capability_from_json(std::string_view text);

}  // namespace velomir::config::tools
