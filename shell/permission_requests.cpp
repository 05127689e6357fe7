#include "shell/permission_requests.hpp"

#include "shell/builtin.hpp"
#include "url/url.hpp"

namespace velomir::shell {

PermissionDecision decide_permission(PermissionKind kind, std::string_view page_address,
                                     const PageCheck& admitted, const PermissionStore& store) {
  if (kind == PermissionKind::notification) return {PermissionAction::engine_default, {}};
  if (kind == PermissionKind::other) return {PermissionAction::deny, {}};
  Result<url::Url> page = url::parse(page_address);
  // A built-in page's origin is opaque, so the origin test alone would refuse it too;
  // refusing it by name keeps that from resting on how the URL library sees the scheme.
  if (!page || is_builtin(*page)) return {PermissionAction::deny, {}};
  url::Origin origin = page->origin();
  if (origin.is_opaque() || !admitted || !admitted(*page)) return {PermissionAction::deny, {}};
  std::string serialized = origin.serialize();
  std::optional<bool> remembered = store.answer(serialized, kind);
  if (remembered) return {*remembered ? PermissionAction::allow : PermissionAction::deny, serialized};
  return {PermissionAction::ask, std::move(serialized)};
}

}  // namespace velomir::shell
