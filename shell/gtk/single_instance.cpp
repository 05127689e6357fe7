#include "shell/gtk/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velomir::shell::gtk {

namespace {

// A lock that the kernel lets go of when the process ends, however it ends, so a
// crashed instance never blocks the next start. The descriptor stays open (and
// locked) for the rest of the process's life.
bool hold_lock(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A lock file that can't be made (no runtime folder, say) must not keep the app
  // from starting at all.
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  close(fd);
  return false;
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
  return hold_lock(lock_path) ? Instance::primary : Instance::secondary;
}

}  // namespace velomir::shell::gtk
