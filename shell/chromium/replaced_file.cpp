/*
 * Writes the text to a sibling file and renames it into place, which is atomic as both names are
 * in one folder.
 */
#include "shell/chromium/replaced_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velomir::shell::chromium {

Result<void> replace_file(const std::string& path, std::string_view text, mode_t mode) {
  const std::string written = path + ".velomir";
  // A leftover from an interrupted run would make O_EXCL fail.
  unlink(written.c_str());
  int fd = open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return fail("cannot write " + written + ": " + std::strerror(errno));
  // A short write counts as a failure, so the rename is skipped.
  const bool complete = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!complete || rename(written.c_str(), path.c_str()) != 0) {
    unlink(written.c_str());
    return fail("cannot write " + path);
  }
  return {};
}

}  // namespace velomir::shell::chromium
