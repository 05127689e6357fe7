// The user-activation rule of a window, in one place: a hand-off to the desktop or a
// new window needs a fresh press of the user's in this window's page, and uses it up; a
// page's print dialog needs one too, one dialog per press. The engine glue tells it what
// happens (presses, which of them the top document reported, navigations setting off,
// print dialogs closing); the glue asks it whether a thing may happen.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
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
    print_press_ = now;
  }

  // The page's top document reported the latest press as its own: it came before any
  // of its handlers ran, and a press in a frame is never reported.
  void top_document_pressed() { top_document_press_ = presses_; }

  // The user chose an item of the window's own right-click menu: a press of the user's
  // that no script of the page saw, so the top document's own, worth one new window or
  // hand-off like any. It takes the place of the right click that opened the menu. A
  // page's print() gets nothing from it.
  void menu_chosen(Clock::time_point now = Clock::now()) {
    ++presses_;
    activation_.press(now);
    top_document_press_ = presses_;
  }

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

  // How long a press or an app's request may wait for the print it allows: the engine
  // holds a page's print() until the page's loads in flight are done (a long poll's
  // answer, say), so a click's print can come well after the click.
  static constexpr Clock::duration kPrintSpan = std::chrono::minutes(1);

  // A print dialog for the page's print(): for a print the app asked for (see
  // app_asks_to_print), or for a press that no print has used yet, each within
  // kPrintSpan, and never while a dialog is open. The press stays for the rest: a print
  // opens nothing beyond the window, so a frame that prints can't take a click meant
  // for a link. The engine doesn't say which frame asks, so a press anywhere in the page
  // counts.
  bool may_print(Clock::time_point now = Clock::now()) {
    if (print_open_) return false;
    while (!app_prints_.empty() && !within_print_span(app_prints_.front(), now)) app_prints_.pop_front();
    if (!app_prints_.empty()) {
      app_prints_.pop_front();
    } else if (print_press_ && within_print_span(*print_press_, now)) {
      print_press_.reset();
    } else {
      return false;
    }
    print_open_ = true;
    return true;
  }
  // The dialog may_print allowed is gone (cancelled, or its printing done).
  void print_closed() { print_open_ = false; }

  // The app asks the page to print (the bridge's print_page): the next print the page
  // asks for needs no press. False while a dialog is open: the request is dropped.
  bool app_asks_to_print(Clock::time_point now = Clock::now()) {
    if (print_open_) return false;
    app_prints_.push_back(now);
    return true;
  }

  // The count of presses so far: the key of a download burst (one press is worth one
  // download).
  std::uint64_t presses() const { return presses_; }

 private:
  std::uint64_t presses_ = 0;
  std::uint64_t top_document_press_ = 0;
  UserActivation activation_;
  NavigationStarts starts_;
  // The latest press, until a print uses it; the app's print requests not yet used.
  std::optional<Clock::time_point> print_press_;
  std::deque<Clock::time_point> app_prints_;
  bool print_open_ = false;

  static bool within_print_span(Clock::time_point since, Clock::time_point now) {
    return now >= since && now - since <= kPrintSpan;
  }
};

}  // namespace velomir::shell
