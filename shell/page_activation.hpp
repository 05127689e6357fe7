// The user-activation rule of a window, in one place: a hand-off to the desktop or a
// new window needs a fresh press of the user's in this window's page, and uses it up.
// The engine glue tells it what happens (presses, which of them the top document
// reported, navigations setting off); the glue asks it whether a thing may happen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/navigation_starts.hpp"
#include "shell/user_activation.hpp"

namespace velomir::shell {

class PageActivation {
 public:
  using Clock = UserActivation::Clock;

  // A press of the user's (key, button, touch) that went to the page, not to the
  // window's own bars.
  void press(Clock::time_point now = Clock::now()) {
    ++presses_;
    activation_.press(now);
  }

  // The page's top document reported the latest press as its own: it came before any
  // of its handlers ran, and a press in a frame is never reported.
  void top_document_pressed() { top_document_press_ = presses_; }

  // The web view set off to `address` (in any frame), or a redirect carried a
  // navigation on to it.
  void navigation_started(const std::string& address, Clock::time_point now = Clock::now()) {
    starts_.note(address, now);
  }
  void navigation_redirected(const std::string& address, Clock::time_point now = Clock::now()) {
    starts_.note_redirect(address, now);
  }
  // When the web view last set off to `address`, while that can still matter.
  std::optional<Clock::time_point> started(const std::string& address, Clock::time_point now = Clock::now()) const {
    return starts_.started(address, now);
  }

  // A new window: only for the top document's own fresh, unused press (the engine
  // doesn't say which frame asked, but a frame's press is never reported). Uses it up.
  bool may_open_window(Clock::time_point now = Clock::now()) {
    if (presses_ == 0 || top_document_press_ != presses_) return false;
    return activation_.consume(now);
  }

  // A hand-off of `address` to the desktop: only for a fresh, unused press that came
  // before the navigation to it set off (a navigation the page began on its own is the
  // page's, however late its request is asked about). Uses the press up.
  bool may_hand_off(const std::string& address, Clock::time_point now = Clock::now()) {
    std::optional<Clock::time_point> began = starts_.started(address, now);
    return began ? activation_.consume_for(*began, now) : activation_.consume(now);
  }

  // The count of presses so far: the key of a download burst (one press is worth one
  // download).
  std::uint64_t presses() const { return presses_; }

 private:
  std::uint64_t presses_ = 0;
  std::uint64_t top_document_press_ = 0;
  UserActivation activation_;
  NavigationStarts starts_;
};

}  // namespace velomir::shell
