#include "shell/acl/resolver.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/acl/command_key.hpp"

namespace velomir::shell::acl {
namespace {

// One permission reached from a capability, with the owner that defines it and the scope
// of the reference it was reached through.
struct ReachedPermission {
  std::string_view owner;
  const Permission* permission;
  const std::optional<ScopeEntries>* reference_scope;
};

bool applies_to(const std::optional<std::vector<std::string>>& platforms,
                std::string_view platform) {
  return !platforms || std::find(platforms->begin(), platforms->end(), platform) !=
                           platforms->end();
}

std::string qualified(std::string_view owner, std::string_view name) {
  std::string text(owner);
  text += ':';
  text.append(name);
  return text;
}

class Expander {
 public:
  Expander(const Catalogue& catalogue, std::string_view capability)
      : catalogue_(catalogue), capability_(capability) {}

  // Resolves `identifier` as written inside `owner`'s scope (bare names belong to it).
  Result<void> expand(std::string_view owner, std::string_view identifier,
                      const std::optional<ScopeEntries>& reference_scope) {
    std::string_view name = identifier;
    if (auto colon = identifier.rfind(':'); colon != std::string_view::npos) {
      owner = identifier.substr(0, colon);
      name = identifier.substr(colon + 1);
    }
    const CatalogueEntry* entry = catalogue_.find(owner);
    if (entry == nullptr) return unknown(identifier);

    if (name == kDefaultSetName) {
      if (!entry->default_set) return unknown(identifier);
      return expand_set(owner, *entry->default_set, reference_scope);
    }
    if (auto it = entry->permissions.find(name); it != entry->permissions.end()) {
      reached_.push_back({owner, &it->second, &reference_scope});
      return {};
    }
    if (auto it = entry->permission_sets.find(name); it != entry->permission_sets.end()) {
      return expand_set(owner, it->second, reference_scope);
    }
    return unknown(identifier);
  }

  const std::vector<ReachedPermission>& reached() const { return reached_; }

 private:
  Result<void> expand_set(std::string_view owner, const PermissionSet& set,
                          const std::optional<ScopeEntries>& reference_scope) {
    std::string name = qualified(owner, set.identifier);
    if (std::find(open_sets_.begin(), open_sets_.end(), name) != open_sets_.end()) {
      return fail("capability " + std::string(capability_) + ": permission set " + name +
                  " contains itself");
    }
    open_sets_.push_back(std::move(name));
    for (const auto& member : set.permissions) {
      if (auto expanded = expand(owner, member, reference_scope); !expanded) {
        return expanded;
      }
    }
    open_sets_.pop_back();
    return {};
  }

  Result<void> unknown(std::string_view identifier) const {
    return fail("capability " + std::string(capability_) +
                ": no permission or permission set named " + std::string(identifier));
  }

  const Catalogue& catalogue_;
  std::string_view capability_;
  std::vector<ReachedPermission> reached_;
  std::vector<std::string> open_sets_;  // the chain of sets being expanded, for cycles
};

Result<std::vector<std::optional<RemoteContext>>> contexts_of(const Capability& capability) {
  std::vector<std::optional<RemoteContext>> contexts;
  if (capability.local) contexts.emplace_back(std::nullopt);
  for (const auto& text : capability.remote_urls) {
    auto pattern = url::UrlPattern::create(text);
    if (!pattern) {
      std::string reason = pattern.error().message;
      constexpr std::string_view kPrefix = "Invalid URL pattern: ";
      if (std::string_view(reason).substr(0, kPrefix.size()) == kPrefix) {
        reason.erase(0, kPrefix.size());
      }
      return fail("invalid URL pattern for remote URL " + text + ": " + reason);
    }
    contexts.emplace_back(RemoteContext{text, std::move(pattern.value())});
  }
  return contexts;
}

std::optional<ScopeEntries> combined_scope(const ReachedPermission& reached) {
  const auto& own = reached.permission->scope;
  const auto& extra = *reached.reference_scope;
  if (!own && !extra) return std::nullopt;
  ScopeEntries scope = own.value_or(ScopeEntries{});
  if (extra) {
    scope.allow.insert(scope.allow.end(), extra->allow.begin(), extra->allow.end());
    scope.deny.insert(scope.deny.end(), extra->deny.begin(), extra->deny.end());
  }
  return scope;
}

}  // namespace

Result<void> resolve_capability(const Catalogue& catalogue, const Capability& capability,
                                ResolvedGrants& grants, std::string_view platform) {
  auto contexts = contexts_of(capability);
  if (!contexts) return contexts.error();

  Expander expander(catalogue, capability.identifier);
  for (const auto& reference : capability.permissions) {
    if (auto expanded = expander.expand(kAppOwner, reference.identifier, reference.scope);
        !expanded) {
      return expanded;
    }
  }
  // Identifiers are checked on every platform, so a typo shows up wherever it is built.
  if (!applies_to(capability.platforms, platform)) return {};

  ResolvedGrants added;
  ScopeId next_scope = next_scope_id(grants);
  for (const auto& reached : expander.reached()) {
    const Permission& permission = *reached.permission;
    if (!applies_to(permission.platforms, platform)) continue;
    auto scope = combined_scope(reached);
    bool has_commands =
        !permission.allowed_commands.empty() || !permission.denied_commands.empty();
    std::optional<ScopeId> scope_id;
    if (scope && has_commands) {
      scope_id = next_scope++;
      added.command_scopes.emplace(*scope_id, std::move(*scope));
    } else if (scope) {
      // A scope without commands of its own applies to every command of its owner.
      auto& global = added.global_scopes[std::string(reached.owner)];
      global.allow.insert(global.allow.end(), scope->allow.begin(), scope->allow.end());
      global.deny.insert(global.deny.end(), scope->deny.begin(), scope->deny.end());
    }
    auto add = [&](GrantTable& table, const std::vector<std::string>& commands) {
      for (const auto& command : commands) {
        auto& list = table[command_key(reached.owner, command)];
        for (const auto& context : *contexts) {
          list.push_back(Grant{context, capability.windows, capability.webviews, scope_id});
        }
      }
    };
    add(added.allowed_commands, permission.allowed_commands);
    add(added.denied_commands, permission.denied_commands);
  }
  append_grants(grants, std::move(added));
  return {};
}

}  // namespace velomir::shell::acl
