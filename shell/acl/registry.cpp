#include "shell/acl/registry.hpp"

#include <algorithm>
#include <utility>

#include "shell/acl/call_site.hpp"
#include "shell/command_errors.hpp"
#include "shell/acl/resolver.hpp"

namespace velomir::shell::acl {

PermissionRegistry::PermissionRegistry(Catalogue catalogue, ResolvedGrants builtin_grants,
                                       std::string builtin_origin, std::string platform)
    : catalogue_(std::move(catalogue)),
      grants_(std::move(builtin_grants)),
      builtin_origin_(std::move(builtin_origin)),
      platform_(std::move(platform)) {}

Result<void> PermissionRegistry::check(std::string_view command_key,
                                       std::string_view window_label,
                                       std::string_view webview_label,
                                       std::string_view origin) const {
  auto granted = authorize(command_key, window_label, webview_label, origin);
  if (!granted) return granted.error();
  // The callers of check read no scope, so a scope would go unenforced there: a call
  // that only scoped grants allow is refused rather than let through unrestricted.
  bool unscoped = std::any_of(granted->begin(), granted->end(),
                              [](const Grant& grant) { return !grant.scope; });
  if (!unscoped) return command_not_allowed(command_key);
  return {};
}

Result<std::vector<Grant>> PermissionRegistry::authorize(std::string_view command_key,
                                                         std::string_view window_label,
                                                         std::string_view webview_label,
                                                         std::string_view origin) const {
  // The origin is parsed outside the lock; the lock guards only the table.
  CallSite site = make_call_site(window_label, webview_label, origin, builtin_origin_);
  auto refused = [&] {
    return command_not_allowed(command_key);
  };

  std::lock_guard lock(mutex_);
  if (auto denied = grants_.denied_commands.find(command_key);
      denied != grants_.denied_commands.end()) {
    for (const auto& grant : denied->second) {
      if (covers(grant, site)) return refused();
    }
  }
  auto allowed = grants_.allowed_commands.find(command_key);
  if (allowed == grants_.allowed_commands.end()) return refused();
  std::vector<Grant> kept;
  for (const auto& grant : allowed->second) {
    if (covers(grant, site)) kept.push_back(grant);
  }
  if (kept.empty()) return refused();
  return kept;
}

Result<void> PermissionRegistry::add_capability(const Capability& capability) {
  std::lock_guard lock(mutex_);
  return resolve_capability(catalogue_, capability, grants_, platform_);
}

ResolvedGrants PermissionRegistry::grants() const {
  std::lock_guard lock(mutex_);
  return grants_;
}

}  // namespace velomir::shell::acl
