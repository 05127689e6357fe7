// The texts with which the script bridge rejects a command call, in one place: pages
// and the README rely on them word for word.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velomir::shell {

inline constexpr std::string_view kOfflineText = "offline";

inline Error command_not_allowed(std::string_view command) {
  return fail(ErrorCode::kNotAllowed, "Command " + std::string(command) + " not allowed by ACL");
}

inline Error command_not_found(std::string_view command) {
  return fail(ErrorCode::kNotFound, "Command " + std::string(command) + " not found");
}

// "invalid args `key` for command `command`: <reason>".
inline Error invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  return fail(ErrorCode::kInvalidArguments, "invalid args `" + std::string(key) + "` for command `" +
                                                std::string(command) + "`: " + std::string(reason));
}

inline Error offline() { return fail(ErrorCode::kOffline, std::string(kOfflineText)); }

}  // namespace velomir::shell
