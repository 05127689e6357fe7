// Turns a capability into grants, against a catalogue.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "shell/acl/capability.hpp"
#include "shell/acl/catalogue.hpp"
#include "shell/acl/grant.hpp"
#include "shell/acl/platform.hpp"

namespace velomir::shell::acl {

// Expands the capability's permission references (sets recursively, "owner:default" as
// the owner's default set) and appends, per allowed or denied command and per context
// (local first when the capability is local, then one remote context per URL pattern in
// list order), one grant to `grants`. All or nothing: on an error `grants` is unchanged.
// A capability or permission restricted to other platforms than `platform` adds nothing.
//
// Errors: an identifier that names no permission or set, a cycle of sets, and
// "invalid URL pattern for remote URL " + pattern + ": " + reason.
Result<void> resolve_capability(const Catalogue& catalogue, const Capability& capability,
                                ResolvedGrants& grants,
                                std::string_view platform = target_platform());

}  // namespace velomir::shell::acl
