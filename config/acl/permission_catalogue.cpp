#include <string>
#include <utility>
#include <vector>

#include "config/acl/app_permissions.hpp"

namespace velomir::config {
namespace {

using shell::acl::CatalogueEntry;
using shell::acl::Permission;
using shell::acl::PermissionSet;
using shell::acl::ScopeEntries;

// "allow-" / "deny-" followed by the command name with "_" turned into "-".
std::string permission_name(std::string_view verb, std::string_view command) {
  std::string name(verb);
  name += '-';
  for (char c : command) name += c == '_' ? '-' : c;
  return name;
}

void add(CatalogueEntry& entry, Permission permission) {
  std::string id = permission.identifier;
  entry.permissions.emplace(std::move(id), std::move(permission));
}

// One allow and one deny permission per command; the allows' names, in command order.
std::vector<std::string> add_allow_and_deny(CatalogueEntry& entry,
                                            const std::vector<std::string_view>& commands) {
  std::vector<std::string> allows;
  for (auto command : commands) {
    std::string allow = permission_name("allow", command);
    add(entry, Permission{allow, {std::string(command)}, {}, std::nullopt, std::nullopt});
    add(entry, Permission{permission_name("deny", command), {}, {std::string(command)},
                          std::nullopt, std::nullopt});
    allows.push_back(std::move(allow));
  }
  return allows;
}

CatalogueEntry application_entry() {
  CatalogueEntry entry;
  // No default set: every grant of an application command is named explicitly.
  add_allow_and_deny(entry, {"connect", "enable_notifications", "notify", "print_page"});
  return entry;
}

// The notification service's page script sends these when a page uses the standard
// notification interface.
CatalogueEntry notification_entry() {
  CatalogueEntry entry;
  auto allows =
      add_allow_and_deny(entry, {"notify", "request_permission", "is_permission_granted"});
  entry.default_set = PermissionSet{std::string(shell::acl::kDefaultSetName), allows};
  return entry;
}

// The URL opener's page script sends open_url for links meant for another program.
CatalogueEntry opener_entry() {
  CatalogueEntry entry;
  auto allows = add_allow_and_deny(entry, {"open_url"});

  // Scope-only permission: whoever takes the default set may open only addresses that
  // the system's default handlers are meant for.
  ScopeEntries urls;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    nlohmann::json allowed = nlohmann::json::object();
    allowed["url"] = pattern;
    urls.allow.push_back(std::move(allowed));
  }
  add(entry, Permission{"allow-default-urls", {}, {}, std::move(urls), std::nullopt});

  allows.push_back("allow-default-urls");
  entry.default_set = PermissionSet{std::string(shell::acl::kDefaultSetName), allows};
  return entry;
}

}  // namespace

shell::acl::Catalogue permission_catalogue() {
  shell::acl::Catalogue catalogue;
  catalogue.entries.emplace(std::string(shell::acl::kAppOwner), application_entry());
  catalogue.entries.emplace("notification", notification_entry());
  catalogue.entries.emplace("opener", opener_entry());
  return catalogue;
}

}  // namespace velomir::config
