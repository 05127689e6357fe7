// Small files of the app's own state (remembered window, page permissions): read whole,
// written so that only the user can read them and a crash while saving leaves the
// previous contents whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velomir::shell::gtk {

// The contents of the regular file at `path` when it is at most `max_bytes` long;
// nullopt when it is missing, not a regular file, larger, or unreadable.
std::optional<std::string> read_private_file(const std::string& path, std::size_t max_bytes);

// Writes `text` beside the file and renames it over it (mode 0600), making its folder
// (0700) first when needed. False when that failed; the old file is then unchanged.
bool write_private_file(const std::string& path, std::string_view text);

}  // namespace velomir::shell::gtk
