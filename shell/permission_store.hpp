// Answers to pages' permission requests (location, camera...), as the user gave them
// and asked to have them remembered, and the text of the file they are kept in.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/permission_kind.hpp"

namespace velomir::shell {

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

}  // namespace velomir::shell
