#include <string>

#include "config/acl/app_permissions.hpp"

namespace velomir::config {

std::string server_url_pattern(const url::Origin& server_origin) {
  // Built from the origin's parts, each escaped: a host or scheme is data, never pattern
  // syntax, so a host with "*" or "+" matches only itself, and an IPv6 host keeps its
  // ":" inside the brackets.
  std::string pattern = url::escape_pattern_string(server_origin.scheme());
  pattern.append("://").append(url::escape_pattern_string(server_origin.host()));
  if (server_origin.port()) pattern.append(":").append(std::to_string(*server_origin.port()));
  return pattern.append("/*");
}

shell::acl::Capability server_capability(const url::Origin& server_origin) {
  shell::acl::Capability capability;
  capability.identifier = std::string(kServerCapabilityIdentifier);
  // Local as well (the registry's default): the built-in pages run only our own script.
  capability.local = true;
  capability.remote_urls = {server_url_pattern(server_origin)};
  capability.windows = {"main"};
  // connect stays with the built-in pages: a server page must not be able to reconnect
  // the window to another server.
  for (const char* id : {"allow-enable-notifications", "allow-notify", "allow-print-page"}) {
    capability.permissions.push_back({id, std::nullopt});
  }
  return capability;
}

}  // namespace velomir::config
