// The application's permission data: the catalogue of permissions that capabilities may
// name, the grants of the built-in capability (resolved when the application is built),
// and the capability that grants the server's pages their commands.
#pragma once

#include <string>
#include <string_view>

#include "shell/acl/capability.hpp"
#include "shell/acl/catalogue.hpp"
#include "shell/acl/grant.hpp"
#include "url/url.hpp"

namespace velomir::config {

inline constexpr std::string_view kServerCapabilityIdentifier = "velomir-server";

// The application's eight permissions (allow-/deny- per command) under
// shell::acl::kAppOwner, and one entry per page-callable service of the shell.
shell::acl::Catalogue permission_catalogue();

// The grant table of the built-in capability: connect for the built-in pages of "main".
shell::acl::ResolvedGrants builtin_grants();

// The URL pattern of every page of `server_origin` (a tuple origin): its serialization
// followed by "/*", with scheme and host escaped so that they match only themselves.
std::string server_url_pattern(const url::Origin& server_origin);

// The capability that connect adds once the server answers: enable_notifications,
// notify and print_page for the built-in pages and for every page of `server_origin`,
// in window "main".
shell::acl::Capability server_capability(const url::Origin& server_origin);

}  // namespace velomir::config
