#include "shell/files/download_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <glib.h>

#include "shell/files/download_destination.hpp"

namespace velomir::shell::files {

namespace {

// Enough for any real Downloads folder; a bound so a folder full of "name (n)" files
// can't keep us looping.
constexpr int kMaxNumberedNames = 10000;

std::string join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

std::string system_error(int error) { return std::strerror(error); }

// Links are the portable no-overwrite rename; file systems without hard links (FAT,
// some network mounts) get renameat2's RENAME_NOREPLACE instead.
bool links_unsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK || error == EXDEV;
}

enum class Claim { saved, taken, failed };

Claim claim_name(const std::string& partial, const std::string& target, int& error) {
  if (link(partial.c_str(), target.c_str()) == 0) {
    unlink(partial.c_str());
    return Claim::saved;
  }
  error = errno;
  if (error == EEXIST) return Claim::taken;
  if (!links_unsupported(error)) return Claim::failed;
  if (renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return Claim::saved;
  error = errno;
  return error == EEXIST ? Claim::taken : Claim::failed;
}

}  // namespace

std::string downloads_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder != nullptr && *folder != '\0') {
    // A configured folder that isn't there yet is made, as a file manager would.
    if (g_mkdir_with_parents(folder, 0755) == 0) return folder;
  }
  return g_get_home_dir();
}

Result<std::string> make_partial_folder(const std::string& folder) {
  std::string pattern = join(folder, ".velomir-download-XXXXXX");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return fail(system_error(errno));
  return std::string(buffer.data());
}

Result<std::string> publish_download(const std::string& partial, const std::string& folder,
                                     const std::string& name) {
  struct stat info {};
  if (stat(partial.c_str(), &info) != 0) return fail(system_error(errno));
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  // The engine creates files without execute bits; clearing them anyway keeps that
  // true whatever the umask or engine version.
  if ((info.st_mode & 0111) != 0 && chmod(partial.c_str(), info.st_mode & 0666) != 0) {
    return fail(system_error(errno));
  }
  for (int number = 0; number < kMaxNumberedNames; ++number) {
    std::string target = join(folder, numbered_download_name(name, number));
    int error = 0;
    switch (claim_name(partial, target, error)) {
      case Claim::saved:
        return target;
      case Claim::taken:
        continue;
      case Claim::failed:
        return fail(system_error(error));
    }
  }
  return fail("no free name for " + name);
}

void remove_partial_folder(const std::string& partial_folder) {
  if (DIR* dir = opendir(partial_folder.c_str())) {
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) unlink(join(partial_folder, name).c_str());
  }
  rmdir(partial_folder.c_str());
}

}  // namespace velomir::shell::files
