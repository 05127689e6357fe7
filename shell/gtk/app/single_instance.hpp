// One instance of the app per user: a second launch shows the running one's window
// and ends, so the web profile is never opened by two processes at once. GIO only, so
// the program's every engine takes this one path.
#pragma once

#include <string>

#include <gio/gio.h>

namespace velomir::shell::gtk {

enum class Instance {
  primary,    // this process runs the app
  secondary,  // another process runs it (and, when it could be reached, was activated)
  // Something that is not a plain file of this user's sits at the lock's path (a link,
  // a folder, another user's file): another instance is assumed, since this one can't
  // tell, and the profile is left alone.
  lock_not_ours,
};

// Registers `app` (a unique GApplication) on the session bus; a second instance asks
// the first to activate, which presents its window. Without a session bus the lock
// file `lock_path` (held as long as the process lives) decides instead; with one it
// keeps out an instance of another bus.
Instance claim_instance(GApplication* app, const std::string& lock_path);

// Where the lock file of an app with this identifier lives: the user's runtime folder.
std::string instance_lock_path(const std::string& identifier);

// claim_instance with the lock of the app with this identifier; says on standard error
// why a lock that is not the user's keeps this start out. True when this process runs
// the app.
bool claim_primary_instance(GApplication* app, const std::string& identifier, const std::string& product_name);

}  // namespace velomir::shell::gtk
