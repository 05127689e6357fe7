#include "shell/close_together.hpp"

#include <utility>

namespace velomir::shell {

CloseTogether::CloseTogether(std::string head, const std::vector<std::string>& others) : head_(std::move(head)) {
  for (const std::string& label : others) {
    if (label != head_) waiting_.insert(label);
  }
}

CloseTogether::Next CloseTogether::start() const {
  if (decided_) return Next::kOver;
  return waiting_.empty() ? Next::kAskHead : Next::kWait;
}

CloseTogether::Next CloseTogether::gone(std::string_view label) {
  if (decided_) return Next::kOver;
  if (label == head_) {
    decided_ = true;
    return Next::kOver;
  }
  auto found = waiting_.find(label);
  if (found == waiting_.end()) return Next::kWait;
  waiting_.erase(found);
  if (!waiting_.empty()) return Next::kWait;
  decided_ = true;
  return Next::kAskHead;
}

CloseTogether::Next CloseTogether::stayed(std::string_view label) {
  if (decided_) return Next::kOver;
  if (label != head_ && !waits_for(label)) return Next::kWait;
  decided_ = true;
  return label == head_ ? Next::kOver : Next::kCalledOff;
}

}  // namespace velomir::shell
