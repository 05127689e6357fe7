/*
 * Turns a private GLib context until a test's condition holds or a timer ends the wait. The
 * condition is checked before the first iteration and after each one, so one that already holds
 * costs no wait, and one met in the same turn as the deadline still counts as met.
 */
#include "shell/chromium/e2e/protocol_loop.hpp"

namespace velomir::shell::chromium::e2e {

bool ProtocolLoop::run_until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  bool late = false;
  GSource* timer = g_timeout_source_new(static_cast<guint>(deadline.count()));
  g_source_set_callback(
      timer,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &late, nullptr);
  g_source_attach(timer, context_);
  bool met = done();
  while (!met && !late) {
    // TRUE blocks until a source is ready or wake() is called, so the wait does not spin.
    g_main_context_iteration(context_, TRUE);
    met = done();
  }
  // Taken out before returning, because the timer's callback writes to the local `late`.
  g_source_destroy(timer);
  g_source_unref(timer);
  return met;
}

}  // namespace velomir::shell::chromium::e2e
