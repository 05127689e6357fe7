// A catalogue for the registry's own tests: the application's commands and two services
// shaped like the real ones, plus a nested owner whose name itself contains ':'.
#pragma once

#include <string>
#include <vector>

#include "shell/acl/catalogue.hpp"

namespace velomir::shell::acl::testing_catalogue {

inline Permission allow(std::string id, std::string command) {
  return Permission{std::move(id), {std::move(command)}, {}, std::nullopt, std::nullopt};
}

inline Permission deny(std::string id, std::string command) {
  return Permission{std::move(id), {}, {std::move(command)}, std::nullopt, std::nullopt};
}

inline nlohmann::json url_entry(const char* url) {
  nlohmann::json entry = nlohmann::json::object();
  entry["url"] = url;
  return entry;
}

inline void add(CatalogueEntry& entry, Permission permission) {
  std::string id = permission.identifier;
  entry.permissions.emplace(std::move(id), std::move(permission));
}

inline void add(CatalogueEntry& entry, PermissionSet set) {
  std::string id = set.identifier;
  entry.permission_sets.emplace(std::move(id), std::move(set));
}

inline Catalogue make() {
  Catalogue catalogue;

  CatalogueEntry& app = catalogue.entries[std::string(kAppOwner)];
  for (const char* command : {"connect", "enable_notifications", "notify", "print_page"}) {
    std::string id = command;
    for (char& c : id) c = c == '_' ? '-' : c;
    add(app, allow("allow-" + id, command));
    add(app, deny("deny-" + id, command));
  }

  CatalogueEntry& notification = catalogue.entries["notification"];
  add(notification, allow("allow-notify", "notify"));
  add(notification, deny("deny-notify", "notify"));
  add(notification, allow("allow-request-permission", "request_permission"));
  add(notification, deny("deny-request-permission", "request_permission"));
  notification.default_set = PermissionSet{"default", {"allow-notify", "allow-request-permission"}};

  CatalogueEntry& opener = catalogue.entries["opener"];
  add(opener, allow("allow-open-url", "open_url"));
  add(opener, deny("deny-open-url", "open_url"));
  ScopeEntries default_urls;
  default_urls.allow = {url_entry("mailto:*"), url_entry("https://*")};
  add(opener, Permission{"allow-default-urls", {}, {}, default_urls, std::nullopt});
  opener.default_set = PermissionSet{"default", {"allow-open-url", "allow-default-urls"}};

  CatalogueEntry& window = catalogue.entries["core:window"];
  add(window, allow("allow-close", "close"));
  add(window, allow("allow-title", "title"));
  add(window, PermissionSet{"basics", {"allow-title"}});
  window.default_set = PermissionSet{"default", {"basics", "allow-close"}};

  CatalogueEntry& core = catalogue.entries["core"];
  core.default_set = PermissionSet{"default", {"core:window:default", "notification:default"}};

  return catalogue;
}

}  // namespace velomir::shell::acl::testing_catalogue
