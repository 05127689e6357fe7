// Which of a page's downloads start at once. One user action (or, before any, the page's
// own loading) is worth one download; the next ones before the user acts again form a
// burst that waits for the user's answer, asked once, and that answer holds for the rest
// of the burst. No GTK here: the rule is tested without a display.
#pragma once

#include <cstdint>
#include <optional>

namespace velomir::shell {

enum class BurstVerdict {
  start,  // the first of its action: as before
  ask,    // the first held one of a burst: hold it and ask
  hold,   // the question is open: wait for its answer with the others, even when the
          // user acts meanwhile
  refuse, // the user said no to this burst
};

class DownloadBurst {
 public:
  // `user_actions`: the window's count of the user's presses so far.
  BurstVerdict admit(std::uint64_t user_actions);
  // The user's answer. The press that gave it is no new action: the burst goes on under
  // that answer until the user acts again.
  void answer(bool allowed, std::uint64_t user_actions);

 private:
  enum class State { first_taken, asking, allowed, refused };
  std::optional<std::uint64_t> action_;  // the action the current burst began at
  State state_ = State::first_taken;
};

}  // namespace velomir::shell
