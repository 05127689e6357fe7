#include "shell/gtk/download_burst.hpp"

namespace velomir::shell::gtk {

BurstVerdict DownloadBurst::admit(std::uint64_t user_actions) {
  if (action_ != user_actions) {
    action_ = user_actions;
    state_ = State::first_taken;
    return BurstVerdict::start;
  }
  switch (state_) {
    case State::allowed:
      return BurstVerdict::start;
    case State::refused:
      return BurstVerdict::refuse;
    case State::asking:
      return BurstVerdict::hold;
    case State::first_taken:
      state_ = State::asking;
      if (asking_) return BurstVerdict::hold;  // joins the question already open
      asking_ = true;
      return BurstVerdict::ask;
  }
  return BurstVerdict::refuse;
}

void DownloadBurst::answer(bool allowed, std::uint64_t user_actions) {
  asking_ = false;
  action_ = user_actions;
  state_ = allowed ? State::allowed : State::refused;
}

}  // namespace velomir::shell::gtk
