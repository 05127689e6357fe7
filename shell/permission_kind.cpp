#include "shell/permission_kind.hpp"

#include <array>

#include "shell/texts.hpp"

namespace velomir::shell {

namespace {

struct KindText {
  PermissionKind kind;
  std::string_view name;      // in the file
  std::string_view question;  // after the origin
};

constexpr std::array<KindText, 10> kKinds{{
    {PermissionKind::geolocation, "geolocation", texts::kAsksLocation},
    {PermissionKind::camera, "camera", texts::kAsksCamera},
    {PermissionKind::microphone, "microphone", texts::kAsksMicrophone},
    {PermissionKind::camera_and_microphone, "camera-microphone", texts::kAsksCameraAndMicrophone},
    {PermissionKind::clipboard_read, "clipboard-read", texts::kAsksClipboard},
    {PermissionKind::pointer_lock, "pointer-lock", texts::kAsksPointerLock},
    {PermissionKind::storage_access, "storage-access", texts::kAsksStorage},
    {PermissionKind::media_keys, "media-keys", texts::kAsksProtectedMedia},
    {PermissionKind::notification, "notification", texts::kAsksNotifications},
    {PermissionKind::other, "other", texts::kAsksSomething},
}};

}  // namespace

std::string_view permission_name(PermissionKind kind) {
  for (const KindText& text : kKinds) {
    if (text.kind == kind) return text.name;
  }
  return "other";
}

std::optional<PermissionKind> permission_from_name(std::string_view name) {
  for (const KindText& text : kKinds) {
    if (text.name == name) return text.kind;
  }
  return std::nullopt;
}

std::string permission_question(PermissionKind kind, const std::string& origin) {
  for (const KindText& text : kKinds) {
    if (text.kind == kind) return origin + " " + std::string(text.question);
  }
  return origin;
}

}  // namespace velomir::shell
