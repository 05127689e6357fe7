#include "shell/window_close.hpp"

namespace velomir::shell {

WindowClose::Step WindowClose::requested(bool others_first) {
  switch (state_) {
    case State::kOpen:
      if (others_first) {
        state_ = State::kWaitingForOthers;
        return Step::kAskOthers;
      }
      state_ = State::kPageDeciding;
      return Step::kAskPage;
    case State::kAskingToNavigate:
      if (others_first) {
        // The page is kept as it is; its own question comes once the others have gone.
        state_ = State::kWaitingForOthers;
        return Step::kKeepPageAskOthers;
      }
      // The question already shown now stands for the close.
      state_ = State::kAskingToClose;
      question_about_navigation_ = true;
      return Step::kNone;
    case State::kWaitingForOthers:
    case State::kPageDeciding:
    case State::kAskingToClose:
      state_ = State::kLeaving;
      return Step::kCloseAtOnce;
    case State::kLeaving:
      return Step::kNone;
  }
  return Step::kNone;
}

WindowClose::Step WindowClose::enlisted() {
  switch (state_) {
    case State::kOpen:
      state_ = State::kPageDeciding;
      return Step::kAskPage;
    case State::kAskingToNavigate:
      state_ = State::kAskingToClose;
      question_about_navigation_ = true;
      return Step::kNone;
    default:
      return Step::kNone;
  }
}

WindowClose::Step WindowClose::others_gone() {
  if (state_ != State::kWaitingForOthers) return Step::kNone;
  state_ = State::kPageDeciding;
  return Step::kAskPage;
}

void WindowClose::others_stayed() {
  if (state_ == State::kWaitingForOthers) state_ = State::kOpen;
}

WindowClose::Answer WindowClose::page_asks(std::uint64_t presses) {
  switch (state_) {
    case State::kPageDeciding:
      if (presses == 0) return Answer::kLeave;
      state_ = State::kAskingToClose;
      question_about_navigation_ = false;
      return Answer::kAskUser;
    case State::kOpen:
      if (presses == 0) return Answer::kLeave;
      if (kept_at_ == presses) return Answer::kStay;
      state_ = State::kAskingToNavigate;
      return Answer::kAskUser;
    case State::kWaitingForOthers:
      // Closing has begun: the page stays as it is until its own question comes.
      return Answer::kStay;
    case State::kAskingToClose:
    case State::kAskingToNavigate:
    case State::kLeaving:
      // Asked once in this attempt already, or the user has let it go.
      return Answer::kLeave;
  }
  return Answer::kLeave;
}

WindowClose::Outcome WindowClose::user_answered(bool leave, std::uint64_t presses) {
  if (state_ == State::kAskingToNavigate) {
    state_ = State::kOpen;
    if (leave) return Outcome::kNavigates;
    kept_at_ = presses;
    return Outcome::kNavigationKept;
  }
  // An answer to no open question (settled another way meanwhile) changes nothing.
  if (state_ != State::kAskingToClose) return Outcome::kNone;
  if (!leave) {
    state_ = State::kOpen;
    return Outcome::kStayed;
  }
  state_ = State::kLeaving;
  return question_about_navigation_ ? Outcome::kCloseAtOnce : Outcome::kEngineCloses;
}

bool WindowClose::page_lets_go() {
  if (state_ != State::kPageDeciding && state_ != State::kLeaving) return false;
  state_ = State::kLeaving;
  return true;
}

}  // namespace velomir::shell
