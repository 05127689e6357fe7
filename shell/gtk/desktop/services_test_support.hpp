// Waiting helpers shared by the service tests: the services answer on the GLib main
// context, and their peers (notification server, default handler) are other processes.
#pragma once

#include <functional>

#include <glib.h>

namespace velomir::shell::gtk::testing {

// Runs the thread's main context until `done` holds. Returns false if it still does not
// hold after a minute, which only happens when something is broken; the tests never
// depend on how quickly anything happens.
inline bool run_main_context_until(const std::function<bool()>& done) {
  const gint64 give_up = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > give_up) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!done()) g_usleep(2000);
  }
  return true;
}

}  // namespace velomir::shell::gtk::testing
