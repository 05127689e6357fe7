// A file of the engine's that VeloMir writes whole: beside it, then renamed over it, so
// Chromium never reads half a file and a failed write leaves the old one as it was.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/result.hpp"

namespace velomir::shell::chromium {

// `mode`: the new file's permissions (0600 for data, 0700 for a program).
Result<void> replace_file(const std::string& path, std::string_view text, mode_t mode);

}  // namespace velomir::shell::chromium
