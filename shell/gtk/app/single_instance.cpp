#include "shell/gtk/app/single_instance.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace velomir::shell::gtk {

namespace {

enum class Lock { held, busy, not_ours };

// A lock that the kernel lets go of when the process ends, however it ends, so a
// crashed instance never blocks the next start. The descriptor stays open (and
// locked) for the rest of the process's life.
//
// The runtime folder is the user's, but a link planted there could point the lock at
// any file, and a file that isn't ours can't be trusted to mean anything: both are
// taken as "not ours", never followed or used.
Lock hold_lock(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) {
    // A lock file that can't be made (no runtime folder, say) must not keep the app
    // from starting at all; one that exists and can't be opened is someone else's.
    return errno == ENOENT || errno == ENOTDIR || errno == EROFS ? Lock::held : Lock::not_ours;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    close(fd);
    return Lock::not_ours;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::held;
  close(fd);
  return Lock::busy;
}

}  // namespace

std::string instance_lock_path(const std::string& identifier) {
  return std::string(g_get_user_runtime_dir()) + G_DIR_SEPARATOR_S + identifier + ".lock";
}

Instance claim_instance(GApplication* app, const std::string& lock_path) {
  if (!g_application_register(app, nullptr, nullptr)) return Instance::primary;
  if (g_application_get_is_remote(app)) {
    // The running instance's "activate" presents its window.
    g_application_activate(app);
    GDBusConnection* bus = g_application_get_dbus_connection(app);
    if (bus) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return Instance::secondary;
  }
  // Registered as the primary on the bus, or without a bus at all (then GLib runs the
  // app as if it were not unique): the lock keeps a second profile user out in both
  // cases, for instance one started from another session bus.
  switch (hold_lock(lock_path)) {
    case Lock::held: return Instance::primary;
    case Lock::busy: return Instance::secondary;
    case Lock::not_ours: return Instance::lock_not_ours;
  }
  return Instance::secondary;
}

bool claim_primary_instance(GApplication* app, const std::string& identifier, const std::string& product_name) {
  const std::string lock = instance_lock_path(identifier);
  const Instance instance = claim_instance(app, lock);
  if (instance == Instance::lock_not_ours) {
    std::fprintf(stderr,
                 "%s is not started again: %s is not a file of yours (a link, a folder or another "
                 "user's file), so another instance is assumed to run; remove it if none does\n",
                 product_name.c_str(), lock.c_str());
  }
  return instance == Instance::primary;
}

}  // namespace velomir::shell::gtk
