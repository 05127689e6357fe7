#include "shell/acl/grant.hpp"

#include <utility>

namespace velomir::shell::acl {

bool operator==(const Grant& a, const Grant& b) {
  if (a.remote.has_value() != b.remote.has_value()) return false;
  if (a.remote && a.remote->pattern_text != b.remote->pattern_text) return false;
  return a.windows == b.windows && a.webviews == b.webviews && a.scope == b.scope;
}

namespace {

void append_table(GrantTable& into, GrantTable added) {
  for (auto& [key, grants] : added) {
    auto& list = into[key];
    for (auto& grant : grants) list.push_back(std::move(grant));
  }
}

void append_entries(ScopeEntries& into, ScopeEntries added) {
  for (auto& entry : added.allow) into.allow.push_back(std::move(entry));
  for (auto& entry : added.deny) into.deny.push_back(std::move(entry));
}

}  // namespace

void append_grants(ResolvedGrants& into, ResolvedGrants added) {
  append_table(into.allowed_commands, std::move(added.allowed_commands));
  append_table(into.denied_commands, std::move(added.denied_commands));
  for (auto& [id, entries] : added.command_scopes) {
    append_entries(into.command_scopes[id], std::move(entries));
  }
  for (auto& [owner, entries] : added.global_scopes) {
    append_entries(into.global_scopes[owner], std::move(entries));
  }
}

ScopeId next_scope_id(const ResolvedGrants& grants) {
  return grants.command_scopes.empty() ? 1 : grants.command_scopes.rbegin()->first + 1;
}

}  // namespace velomir::shell::acl
