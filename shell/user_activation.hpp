// A window's transient user activation, as browsers keep it: a press of the user's
// (key, button, touch) in the window opens a short span in which one thing that only a
// user may start (a hand-off to the desktop, a new window) can happen, and that thing
// uses it up. A page acting on its own, or a second thing from the same press, gets
// nothing.
#pragma once

#include <chrono>

namespace velomir::shell {

class UserActivation {
 public:
  using Clock = std::chrono::steady_clock;
  // As long as browsers keep an activation: enough for a click's navigation to reach
  // the app on a loaded machine, too short for a page to bank a click for later.
  static constexpr Clock::duration kSpan = std::chrono::seconds(5);

  void press(Clock::time_point now = Clock::now()) {
    pressed_ = now;
    available_ = true;
  }

  bool fresh(Clock::time_point now = Clock::now()) const {
    return available_ && now >= pressed_ && now - pressed_ <= kSpan;
  }

  // True, once, for a fresh press; false for everything after it until the next press.
  bool consume(Clock::time_point now = Clock::now()) {
    if (!fresh(now)) return false;
    available_ = false;
    return true;
  }

  // As consume, for something that began at `started`: a press that came after it
  // didn't cause it, and stays for what the user does next.
  bool consume_for(Clock::time_point started, Clock::time_point now = Clock::now()) {
    if (pressed_ > started) return false;
    return consume(now);
  }

 private:
  Clock::time_point pressed_{};
  bool available_ = false;
};

}  // namespace velomir::shell
