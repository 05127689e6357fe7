#include "shell/download_burst.hpp"

namespace velomir::shell {

BurstVerdict DownloadBurst::admit(std::uint64_t user_actions) {
  // While the question is open, every download waits for its answer, whatever the user
  // presses meanwhile: a key that answers by its mnemonic reaches the page first, and the
  // answer comes only after the page has let the key go.
  if (state_ == State::asking) return BurstVerdict::hold;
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
    case State::first_taken:
      state_ = State::asking;
      return BurstVerdict::ask;
    case State::asking:
      return BurstVerdict::hold;
  }
  return BurstVerdict::refuse;
}

void DownloadBurst::answer(bool allowed, std::uint64_t user_actions) {
  action_ = user_actions;
  state_ = allowed ? State::allowed : State::refused;
}

}  // namespace velomir::shell
