// The permission registry: the catalogue and the resolved grant table, consulted on every
// command call and extended by capabilities added at run time.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "shell/acl/capability.hpp"
#include "shell/acl/catalogue.hpp"
#include "shell/acl/grant.hpp"
#include "shell/acl/platform.hpp"

namespace velomir::shell::acl {

class PermissionRegistry {
 public:
  // `builtin_origin` is the Origin header text of the built-in pages (for the Linux
  // shell "velomir://localhost"); only calls carrying exactly that text are local.
  PermissionRegistry(Catalogue catalogue, ResolvedGrants builtin_grants,
                     std::string builtin_origin,
                     std::string platform = std::string(target_platform()));

  PermissionRegistry(const PermissionRegistry&) = delete;
  PermissionRegistry& operator=(const PermissionRegistry&) = delete;

  // For commands that read no scope (all of the app's): refused with Error "Command " +
  // command_key + " not allowed by ACL", also when only grants with a scope allow the
  // call, since nothing would enforce that scope.
  Result<void> check(std::string_view command_key, std::string_view window_label,
                     std::string_view webview_label, std::string_view origin) const;

  // For commands that read scopes: on success the grants that allow the call (with
  // their scope references), which go along with the call; the command enforces them.
  Result<std::vector<Grant>> authorize(std::string_view command_key,
                                       std::string_view window_label,
                                       std::string_view webview_label,
                                       std::string_view origin) const;

  // Resolves against the registry's catalogue; all or nothing, and grants only accumulate.
  Result<void> add_capability(const Capability& capability);

  // A copy of the current grant table.
  ResolvedGrants grants() const;

 private:
  mutable std::mutex mutex_;
  Catalogue catalogue_;
  ResolvedGrants grants_;
  std::string builtin_origin_;
  std::string platform_;
};

}  // namespace velomir::shell::acl
