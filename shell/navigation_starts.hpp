// When the window's web view last started a navigation to each address, as its
// navigation policy saw it. A question about a request that comes later (from the page's
// process, after its redirects and process changes) can then tell whether the user's
// press came before the navigation began, and so caused it, or after it, when the page
// had already set off on its own.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

#include "shell/user_activation.hpp"

namespace velomir::shell {

class NavigationStarts {
 public:
  using Clock = UserActivation::Clock;
  // Starts older than a press's span can't matter to any press still fresh.
  static constexpr Clock::duration kKept = UserActivation::kSpan;
  // A page that starts navigations in a loop keeps at most this many in memory.
  static constexpr std::size_t kMaxKept = 256;

  void note(const std::string& address, Clock::time_point now = Clock::now()) {
    forget_before(now - kKept);
    if (started_.size() >= kMaxKept) started_.clear();
    started_[address] = now;
    latest_ = now;
  }

  // A redirect carries on the navigation that led to it, which began at the latest
  // start noted: its new address is noted as set off then.
  void note_redirect(const std::string& address, Clock::time_point now = Clock::now()) {
    forget_before(now - kKept);
    if (started_.size() >= kMaxKept) started_.clear();
    started_[address] = latest_.value_or(now);
  }

  std::optional<Clock::time_point> started(const std::string& address, Clock::time_point now = Clock::now()) const {
    auto found = started_.find(address);
    if (found == started_.end() || now - found->second > kKept) return std::nullopt;
    return found->second;
  }

 private:
  void forget_before(Clock::time_point oldest) {
    std::erase_if(started_, [oldest](const auto& entry) { return entry.second < oldest; });
  }

  std::unordered_map<std::string, Clock::time_point> started_;
  std::optional<Clock::time_point> latest_;
};

}  // namespace velomir::shell
