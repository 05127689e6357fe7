// When requests reached a local server, by path: the moment a page's script asks for
// something is the moment we know that script has run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velomir::bench {

using Clock = std::chrono::steady_clock;

class ArrivalLog {
 public:
  // Records that a request for `path` arrived now. Safe from any thread.
  void note(const std::string& path);

  // The first arrival of `path` at or after `since`, waiting up to `timeout` for it.
  std::optional<Clock::time_point> wait_for(const std::string& path, Clock::time_point since,
                                            std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::pair<std::string, Clock::time_point>> arrivals_;
};

inline double milliseconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace velomir::bench
