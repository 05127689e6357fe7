// A capability: which permissions the pages of which windows, from which origins, get.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/acl/catalogue.hpp"

namespace velomir::shell::acl {

// A bare identifier names a permission or set of the application; "owner:name" one of
// that owner (the name is what follows the last ':'; "owner:default" is its default set).
struct PermissionReference {
  std::string identifier;
  std::optional<ScopeEntries> scope;  // added to the scope of every permission it names
};

struct Capability {
  std::string identifier;
  std::string description;
  bool local = true;                     // covers the built-in pages
  std::vector<std::string> remote_urls;  // URL Pattern syntax; one remote context each
  std::vector<std::string> windows;      // label globs
  std::vector<std::string> webviews;     // label globs
  std::vector<PermissionReference> permissions;
  std::optional<std::vector<std::string>> platforms;  // nullopt: every platform
};

}  // namespace velomir::shell::acl
