#include "shell/gtk/permission_store.hpp"

#include <array>

namespace velomir::shell::gtk {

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

// Origins are serialized URLs' origins: printable ASCII without spaces. Anything else
// in the file is not ours.
bool plausible_origin(std::string_view origin) {
  if (origin.empty() || origin.size() > 2048) return false;
  for (char c : origin) {
    if (c <= ' ' || c > '~') return false;
  }
  return origin.find("://") != std::string_view::npos;
}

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

PermissionStore PermissionStore::parse(std::string_view text) {
  PermissionStore store;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::size_t first = line.find(' ');
    std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view origin = line.substr(0, first);
    std::string_view kind = line.substr(first + 1, second - first - 1);
    std::string_view answer = line.substr(second + 1);
    std::optional<PermissionKind> parsed = permission_from_name(kind);
    if (!plausible_origin(origin) || !parsed || (answer != "allow" && answer != "deny")) continue;
    store.remember(std::string(origin), *parsed, answer == "allow");
  }
  return store;
}

std::string PermissionStore::serialize() const {
  std::string text;
  for (const auto& [key, allowed] : answers_) {
    text += key.first + " " + key.second + " " + (allowed ? "allow" : "deny") + "\n";
  }
  return text;
}

std::optional<bool> PermissionStore::answer(const std::string& origin, PermissionKind kind) const {
  auto found = answers_.find({origin, std::string(permission_name(kind))});
  if (found == answers_.end()) return std::nullopt;
  return found->second;
}

void PermissionStore::remember(const std::string& origin, PermissionKind kind, bool allowed) {
  if (!plausible_origin(origin)) return;
  answers_[{origin, std::string(permission_name(kind))}] = allowed;
}

PermissionAction decide_permission(PermissionKind kind, const std::string& top_origin,
                                   bool builtin_page, bool admitted, const PermissionStore& store) {
  if (kind == PermissionKind::notification) return PermissionAction::engine_default;
  if (builtin_page || !admitted || kind == PermissionKind::other) return PermissionAction::deny;
  std::optional<bool> remembered = store.answer(top_origin, kind);
  if (remembered) return *remembered ? PermissionAction::allow : PermissionAction::deny;
  return PermissionAction::ask;
}

}  // namespace velomir::shell::gtk
