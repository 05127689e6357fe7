#include "shell/chromium/download_staging.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <glib-unix.h>
#include <glib.h>

#include "shell/chromium/unique_fd.hpp"

namespace velomir::shell::chromium {

namespace {

constexpr const char* kStagingName = "velomir-downloads";

std::string system_error(int error) { return std::strerror(error); }

std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// Copies `from` into a new file `to` (created here, never one that exists).
Result<void> copy_into_new(const std::string& from, const std::string& to) {
  UniqueFd in(open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) return fail(system_error(errno));
  UniqueFd out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (out.get() < 0) return fail(system_error(errno));
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t got = read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      unlink(to.c_str());
      return fail(system_error(error));
    }
    if (got == 0) break;
    for (ssize_t written = 0; written < got;) {
      ssize_t put = write(out.get(), buffer.data() + written, static_cast<std::size_t>(got - written));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        const int error = errno;
        unlink(to.c_str());
        return fail(system_error(error));
      }
      written += put;
    }
  }
  if (fsync(out.get()) != 0) {
    const int error = errno;
    unlink(to.c_str());
    return fail(system_error(error));
  }
  return {};
}

}  // namespace

Result<std::string> prepare_staging_folder(const std::string& profile_folder) {
  const std::string staging = profile_folder + "/" + kStagingName;
  if (g_mkdir_with_parents(staging.c_str(), 0700) != 0) return fail(system_error(errno));
  struct stat info {};
  if (lstat(staging.c_str(), &info) != 0) return fail(system_error(errno));
  if (!S_ISDIR(info.st_mode)) return fail(staging + " is no folder");
  if ((info.st_mode & 0777) != 0700 && chmod(staging.c_str(), 0700) != 0) return fail(system_error(errno));
  // Only Chromium's files of a run that ended mid-download are here.
  for (const std::string& name : entries_of(staging)) unlink((staging + "/" + name).c_str());
  return staging;
}

bool is_download_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '-') return false;
  }
  return true;
}

std::string staged_file(const std::string& staging, const std::string& id) { return staging + "/" + id; }

void remove_staged(const std::string& staging, const std::string& id) {
  if (!is_download_id(id)) return;
  for (const std::string& name : entries_of(staging)) {
    // The file itself, and a working file Chromium may keep beside it ("<id>.crdownload").
    if (name == id || name.rfind(id + ".", 0) == 0) unlink((staging + "/" + name).c_str());
  }
}

Result<std::string> move_staged(const std::string& staged, const std::string& folder, const std::string& name) {
  struct stat info {};
  if (lstat(staged.c_str(), &info) != 0) return fail(system_error(errno));
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  const std::string target = folder + "/" + name;
  // The folder is our own new one, so a name taken there was not the user's either way.
  if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
  const int error = errno;
  if (error != EXDEV && error != EINVAL && error != ENOSYS) return fail(system_error(error));
  if (Result<void> copied = copy_into_new(staged, target); !copied) return copied.error();
  unlink(staged.c_str());
  return target;
}

Result<std::unique_ptr<StagingWatch>> StagingWatch::start(const std::string& staging, Appeared appeared) {
  UniqueFd fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd.valid()) return fail(system_error(errno));
  if (inotify_add_watch(fd.get(), staging.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR) < 0) {
    return fail(system_error(errno));
  }
  return std::unique_ptr<StagingWatch>(new StagingWatch(staging, std::move(fd), std::move(appeared)));
}

StagingWatch::StagingWatch(std::string staging, UniqueFd fd, Appeared appeared)
    : staging_(std::move(staging)), fd_(std::move(fd)), appeared_(std::move(appeared)) {
  source_ = g_unix_fd_add(fd_.get(), G_IO_IN, &StagingWatch::readable, this);
}

StagingWatch::~StagingWatch() {
  if (source_ != 0) g_source_remove(source_);
}

gboolean StagingWatch::readable(gint, GIOCondition, gpointer self) {
  static_cast<StagingWatch*>(self)->read_events();
  return G_SOURCE_CONTINUE;
}

void StagingWatch::read_events() {
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t got = read(fd_.get(), buffer, sizeof buffer);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        for (const std::string& name : entries_of(staging_)) appeared_(name, true);
        continue;
      }
      if (event->len == 0 || (event->mask & IN_ISDIR)) continue;
      const std::string name = event->name;
      if (event->mask & (IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE)) appeared_(name, (event->mask & IN_CREATE) == 0);
    }
  }
}

}  // namespace velomir::shell::chromium
