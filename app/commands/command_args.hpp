// Taking typed arguments out of a command call's payload, with the page-visible texts.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velomir::app::commands {

// The "title"/"body" style string argument `key` of command `command`. The error is the
// full rejection text: "invalid args `key` for command `command`: <reason>".
Result<std::string> string_argument(const shell::Payload& payload, std::string_view command,
                                    std::string_view key);

// How a JSON reader names a value it didn't expect: "integer `5`", "null", "map"...
std::string unexpected_value(const shell::Json& value);

}  // namespace velomir::app::commands
