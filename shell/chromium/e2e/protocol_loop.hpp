// The tests' main loop: a GLib context of its own that the DevTools pipes, the X
// connection and the loopback server's news all wake. Tests wait on what it brings,
// never on time; the deadline only ends a wait that would otherwise hang.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace velomir::shell::chromium::e2e {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDeadline = 60s;

class ProtocolLoop {
 public:
  ProtocolLoop() : context_(g_main_context_new()) {}
  ~ProtocolLoop() { g_main_context_unref(context_); }
  ProtocolLoop(const ProtocolLoop&) = delete;
  ProtocolLoop& operator=(const ProtocolLoop&) = delete;

  GMainContext* context() const { return context_; }
  // Runs the loop until `done` holds; false when the deadline came first.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline);
  // From any thread: makes the loop look at `done` again.
  void wake() { g_main_context_wakeup(context_); }

 private:
  GMainContext* context_;
};

}  // namespace velomir::shell::chromium::e2e
