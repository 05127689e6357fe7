#include <string>

#include "config/acl/app_permissions.hpp"

namespace velomir::config {

shell::acl::Capability server_capability(std::string_view server_origin) {
  shell::acl::Capability capability;
  capability.identifier = std::string(kServerCapabilityIdentifier);
  // Local as well (the registry's default): the built-in pages run only our own script.
  capability.local = true;
  capability.remote_urls = {std::string(server_origin) + "/*"};
  capability.windows = {"main"};
  // connect stays with the built-in pages: a server page must not be able to reconnect
  // the window to another server.
  for (const char* id : {"allow-enable-notifications", "allow-notify", "allow-print-page"}) {
    capability.permissions.push_back({id, std::nullopt});
  }
  return capability;
}

}  // namespace velomir::config
