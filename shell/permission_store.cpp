/*
 * Turns remembered permission answers into lines of text and back. Parsing sends each line through
 * remember, so text and direct callers meet the same origin check, and entries are keyed by the
 * kind's name, the same word that serialize writes.
 */
#include "shell/permission_store.hpp"

namespace velomir::shell {

namespace {

// Origins are serialized URLs' origins: printable ASCII without spaces. Anything else
// in the file is not ours.
bool plausible_origin(std::string_view origin) {
  if (origin.empty() || origin.size() > 2048) return false;
  for (char c : origin) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second.
    if (c <= ' ' || c > '~') return false;
  }
  return origin.find("://") != std::string_view::npos;
}

}  // namespace

PermissionStore PermissionStore::parse(std::string_view text) {
  PermissionStore store;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and a last line without a newline would be
    // parsed forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::size_t first = line.find(' ');
    std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view origin = line.substr(0, first);
    std::string_view kind = line.substr(first + 1, second - first - 1);
    std::string_view answer = line.substr(second + 1);
    std::optional<PermissionKind> parsed = permission_from_name(kind);
    if (!plausible_origin(origin) || !parsed || (answer != "allow" && answer != "deny")) continue;
    // A later line for the same origin and kind replaces the earlier one.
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
  // No entry is distinct from a remembered refusal, which returns false.
  if (found == answers_.end()) return std::nullopt;
  return found->second;
}

void PermissionStore::remember(const std::string& origin, PermissionKind kind, bool allowed) {
  if (!plausible_origin(origin)) return;
  answers_[{origin, std::string(permission_name(kind))}] = allowed;
}

}  // namespace velomir::shell
