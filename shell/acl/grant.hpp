// The resolved grant table: per command key, the grants that allow or deny it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/acl/catalogue.hpp"
#include "url/url_pattern.hpp"

namespace velomir::shell::acl {

using ScopeId = std::uint64_t;

struct RemoteContext {
  std::string pattern_text;  // as the capability wrote it; identifies the pattern
  url::UrlPattern pattern;
};

struct Grant {
  std::optional<RemoteContext> remote;  // nullopt: the local context (built-in pages)
  std::vector<std::string> windows;     // label globs
  std::vector<std::string> webviews;    // label globs
  std::optional<ScopeId> scope;         // key into ResolvedGrants::command_scopes

  bool is_local() const { return !remote.has_value(); }

  // Remote contexts compare by pattern text: the same text always compiles alike.
  friend bool operator==(const Grant& a, const Grant& b);
};

using GrantTable = std::map<std::string, std::vector<Grant>, std::less<>>;

struct ResolvedGrants {
  GrantTable allowed_commands;  // command key -> grants
  GrantTable denied_commands;
  std::map<ScopeId, ScopeEntries> command_scopes;
  std::map<std::string, ScopeEntries, std::less<>> global_scopes;  // by owner name

  bool operator==(const ResolvedGrants&) const = default;
};

// Appends `added` to `into`; nothing already there is removed or replaced.
void append_grants(ResolvedGrants& into, ResolvedGrants added);

// The first scope id not yet used by `grants`, so that later resolutions never collide.
ScopeId next_scope_id(const ResolvedGrants& grants);

}  // namespace velomir::shell::acl
