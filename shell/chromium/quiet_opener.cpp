/*
 * Writes two shell scripts that do nothing and report success, and builds the PATH value under
 * which they are found before the desktop's own.
 */
#include "shell/chromium/quiet_opener.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "shell/chromium/replaced_file.hpp"

namespace velomir::shell::chromium {

namespace {

constexpr std::string_view kScript = "#!/bin/sh\n# VeloMir hands addresses to the desktop itself.\nexit 0\n";

// Makes each prefix in turn: /a/b gives /a, then the whole /a/b once find returns npos, which also
// ends the loop.
Result<void> make_folders(const std::string& folder) {
  for (std::size_t slash = 1; slash != std::string::npos;) {
    slash = folder.find('/', slash + 1);
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return fail("cannot make " + part + ": " + std::strerror(errno));
    }
  }
  // EEXIST says only that the name is taken, so the last part is checked here. lstat doesn't
  // follow a link, so a link to a folder is refused.
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    return fail(folder + " is not a folder of yours");
  }
  return {};
}

}  // namespace

Result<void> make_quiet_opener(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return fail("the quiet opener needs an absolute folder");
  if (Result<void> made = make_folders(folder); !made) return made;
  for (const char* program : {"xdg-open", "xdg-email"}) {
    if (Result<void> written = replace_file(folder + "/" + program, kScript, 0700); !written) return written;
  }
  return {};
}

std::string path_with_quiet_opener(const std::string& folder, const std::string& path_variable) {
  // An empty PATH gets no colon, as an empty entry would mean the current folder.
  return path_variable.empty() ? folder : folder + ":" + path_variable;
}

}  // namespace velomir::shell::chromium
