// Names for downloaded files: what a page suggests made safe to use as one file name
// in the Downloads folder, and the "name (1).ext" forms used when a name is taken.
#pragma once

#include <string>
#include <string_view>

namespace velomir::shell::files {

// The name used when nothing usable is left of a suggestion.
inline constexpr std::string_view kFallbackDownloadName = "download";

// Longest name we create, in bytes. File systems allow 255; the rest leaves room for
// " (123)" and keeps names readable in a file manager.
inline constexpr std::size_t kMaxDownloadNameBytes = 200;

// One file name, never a path: path separators become "_", control characters and
// invalid UTF-8 go, leading dots and spaces go (no hidden files, no ".."), trailing dots
// and spaces go, and a name that is too long is cut in its stem so the extension stays.
// Whatever is left empty becomes kFallbackDownloadName.
std::string sanitize_download_name(std::string_view suggested);

// "verslag.txt", 2 -> "verslag (2).txt"; 0 gives the name itself. A compound archive
// extension stays whole ("data.tar.gz" -> "data (1).tar.gz"); a name without one gets
// the number at its end.
std::string numbered_download_name(std::string_view name, int number);

}  // namespace velomir::shell::files
