// Where the system's Chromium is: the program VELOMIR_CHROMIUM names when it is set,
// else `chromium` on PATH (Debian's package installs its launcher as /usr/bin/chromium).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velomir::shell::chromium {

inline constexpr std::string_view kChromiumOverrideVariable = "VELOMIR_CHROMIUM";
inline constexpr std::string_view kChromiumProgram = "chromium";
inline constexpr std::string_view kChromiumPackage = "chromium";

// The path to run. `override_value` is VELOMIR_CHROMIUM's value (a path, or a name looked
// up on PATH; empty counts as unset); `path_variable` is PATH's. An error names the
// Debian package to install, or the override that names no executable file.
Result<std::string> find_chromium(const std::optional<std::string>& override_value,
                                  std::string_view path_variable);

// find_chromium with this process's VELOMIR_CHROMIUM and PATH.
Result<std::string> find_chromium_from_environment();

}  // namespace velomir::shell::chromium
