// Answers to pages' permission requests (location, camera...), as the user gave them,
// and the rule that decides whether to ask at all. No GTK here: the rules and the file
// format are tested without a display.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velomir::shell::gtk {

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

enum class PermissionAction {
  engine_default,  // left to the engine as before (Notification: refused by the engine)
  allow,
  deny,
  ask,
};

// Remembered answers, per origin and kind. The file is one "origin kind allow|deny"
// line per answer; lines that aren't well-formed are skipped, so a damaged file only
// loses the answers it damaged.
class PermissionStore {
 public:
  static PermissionStore parse(std::string_view text);
  std::string serialize() const;

  std::optional<bool> answer(const std::string& origin, PermissionKind kind) const;
  void remember(const std::string& origin, PermissionKind kind, bool allowed);

 private:
  std::map<std::pair<std::string, std::string>, bool> answers_;
};

// The rule: only pages the window admits ask, and then only once the user said
// nothing to remember. `top_origin` is the serialized origin of the window's page.
PermissionAction decide_permission(PermissionKind kind, const std::string& top_origin,
                                   bool builtin_page, bool admitted, const PermissionStore& store);

}  // namespace velomir::shell::gtk
