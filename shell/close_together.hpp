// Windows that close together: the app ending (every window, "main" last) or a window
// with the popups it opened. The others' pages are asked first, all at once, and the
// head's own page only once every other has gone, so the head never asks about a close
// that another window then keeps from happening. One that stays calls the close off,
// and the head stays too. No engine here: the rule is tested without one.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::shell {

class CloseTogether {
 public:
  enum class Next {
    kWait,       // others are still being asked
    kAskHead,    // every other has gone: the head's own page now
    kCalledOff,  // one stayed: the head stays
    kOver,       // decided before: nothing more to do
  };

  CloseTogether(std::string head, const std::vector<std::string>& others);

  // Where it stands at the start: kAskHead when there are no others.
  Next start() const;
  // A window has gone (closed by its page's leave, at once, or by the page itself).
  Next gone(std::string_view label);
  // A window's page kept it open.
  Next stayed(std::string_view label);

  const std::string& head() const { return head_; }
  bool over() const { return decided_; }
  bool waits_for(std::string_view label) const { return waiting_.find(label) != waiting_.end(); }

 private:
  std::string head_;
  std::set<std::string, std::less<>> waiting_;
  bool decided_ = false;
};

}  // namespace velomir::shell
