#include "shell/permission_kind.hpp"

#include <array>

namespace velomir::shell {

namespace {

struct KindText {
  PermissionKind kind;
  std::string_view name;      // in the file
  std::string_view question;  // after the origin
};

constexpr std::array<KindText, 10> kKinds{{
    {PermissionKind::geolocation, "geolocation", "wil je locatie gebruiken."},
    {PermissionKind::camera, "camera", "wil je camera gebruiken."},
    {PermissionKind::microphone, "microphone", "wil je microfoon gebruiken."},
    {PermissionKind::camera_and_microphone, "camera-microphone", "wil je camera en microfoon gebruiken."},
    {PermissionKind::clipboard_read, "clipboard-read", "wil lezen wat je hebt gekopieerd."},
    {PermissionKind::pointer_lock, "pointer-lock", "wil je muisaanwijzer vastzetten."},
    {PermissionKind::storage_access, "storage-access", "wil gegevens op dit apparaat bewaren en lezen."},
    {PermissionKind::media_keys, "media-keys", "wil beveiligde media afspelen."},
    {PermissionKind::notification, "notification", "wil meldingen tonen."},
    {PermissionKind::other, "other", "vraagt om toestemming."},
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
