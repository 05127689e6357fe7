// What a page may ask the user for (location, camera...): each kind's name in the file
// of remembered answers and the question put to the user.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velomir::shell {

enum class PermissionKind {
  geolocation,
  camera,
  microphone,
  camera_and_microphone,
  clipboard_read,
  pointer_lock,
  storage_access,
  media_keys,
  notification,
  other,
};

std::string_view permission_name(PermissionKind kind);
std::optional<PermissionKind> permission_from_name(std::string_view name);

// What the user is asked, in Dutch: "<origin> wil je locatie gebruiken."
std::string permission_question(PermissionKind kind, const std::string& origin);

}  // namespace velomir::shell
