// The permission catalogue: every permission and permission set a capability may name,
// grouped by the owner that defines them (the application, or one shell service).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velomir::shell::acl {

// Owner name of the application's own entry. Bare permission identifiers refer to it; the
// underscores keep it apart from every service name, which are plain lower-case words.
inline constexpr std::string_view kAppOwner = "__app__";

// Name that always refers to an owner's default set ("notification:default").
inline constexpr std::string_view kDefaultSetName = "default";

// Allow and deny entries handed to commands that read scopes. The registry never looks
// inside them; their meaning belongs to the command that reads them.
struct ScopeEntries {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;

  bool operator==(const ScopeEntries&) const = default;
};

struct Permission {
  std::string identifier;
  std::vector<std::string> allowed_commands;  // plain command names of the owner
  std::vector<std::string> denied_commands;
  std::optional<ScopeEntries> scope;
  std::optional<std::vector<std::string>> platforms;  // nullopt: every platform
};

// Members are identifiers of the same owner, or fully qualified "owner:name"; a member
// may itself be a set.
struct PermissionSet {
  std::string identifier;
  std::vector<std::string> permissions;
};

struct CatalogueEntry {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission, std::less<>> permissions;
  std::map<std::string, PermissionSet, std::less<>> permission_sets;
};

struct Catalogue {
  std::map<std::string, CatalogueEntry, std::less<>> entries;  // by owner name

  const CatalogueEntry* find(std::string_view owner) const;
};

}  // namespace velomir::shell::acl
