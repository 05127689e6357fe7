// A window's close, with its page's say first: a close request lets the page's
// beforeunload speak (the engine runs it), and when the page wants it the user is
// asked whether to leave. A page can't keep its window open with this: a close
// requested again while the page decides or while the question is shown closes at once,
// and during one close attempt the page asks once. The page may also ask when it
// navigates itself; after the user keeps it there once, its next such questions get the
// same answer unasked until the user presses in the window again, so a page can't bury
// the user in questions. A page the user never pressed in (typed, clicked) has nothing
// of theirs to lose and asks nothing, as in browsers. No engine here: the rule is tested
// without one.
#pragma once

#include <cstdint>
#include <optional>

namespace velomir::shell {

class WindowClose {
 public:
  // What the glue does next.
  enum class Step {
    kNone,               // nothing yet: an answer or the engine is awaited
    kAskPage,            // let the page's beforeunload speak (the engine's try-close)
    kAskOthers,          // ask the windows that close with it first
    kKeepPageAskOthers,  // as kAskOthers, and the open navigation question is answered
                         // "stay": its page is asked again once the others have gone
    kCloseAtOnce,        // close the window now, unasked
  };
  // What the glue answers the page that wants the user asked.
  enum class Answer { kAskUser, kLeave, kStay };
  // What the user's answer comes to.
  enum class Outcome {
    kEngineCloses,    // leave: the engine closes the page and then reports it
    kCloseAtOnce,     // leave, for a question the engine asked about a navigation
    kStayed,          // the close is called off: window, page and text stay
    kNavigates,       // leave, for a navigation: the page goes on to its next address
    kNavigationKept,  // stay, for a navigation
    kNone,            // no question was open: nothing changes
  };

  // The user asks to close the window (the window manager, a key, the app ending from
  // it). `others_first`: windows that close with it are asked before its own page.
  Step requested(bool others_first);
  // The window closes with another (the app ending, its opener closing): its page is
  // asked unless a close of it already runs, whose outcome then counts.
  Step enlisted();
  // The windows that close with it have gone: now its own page.
  Step others_gone();
  // One of them stays: the close is called off.
  void others_stayed();

  // The page's beforeunload wants the user asked. `presses`: the window's count of the
  // user's presses so far.
  Answer page_asks(std::uint64_t presses);
  Outcome user_answered(bool leave, std::uint64_t presses);
  // The engine reports that the page lets the window go. True when it ends a close of
  // the window's; false for a page that closes its window itself, outside any.
  bool page_lets_go();
  // Nothing keeps the window any more: it goes at once (a stop signal, say).
  void leave_at_once() { state_ = State::kLeaving; }

  bool leaving() const { return state_ == State::kLeaving; }
  bool asking() const { return state_ == State::kAskingToClose || state_ == State::kAskingToNavigate; }

 private:
  enum class State {
    kOpen,
    kWaitingForOthers,
    kPageDeciding,
    kAskingToClose,
    kAskingToNavigate,
    kLeaving,
  };
  State state_ = State::kOpen;
  // The question that stands for the close was asked by the engine about a navigation:
  // leaving it closes the window ourselves, since the engine won't.
  bool question_about_navigation_ = false;
  // The presses when the user last kept the page against a navigation of its own.
  std::optional<std::uint64_t> kept_at_;
};

}  // namespace velomir::shell
