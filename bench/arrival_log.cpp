#include "bench/arrival_log.hpp"

namespace velomir::bench {

void ArrivalLog::note(const std::string& path) {
  auto now = Clock::now();
  {
    std::lock_guard lock(mutex_);
    arrivals_.emplace_back(path, now);
  }
  arrived_.notify_all();
}

std::optional<Clock::time_point> ArrivalLog::wait_for(const std::string& path, Clock::time_point since,
                                                      std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<Clock::time_point> found;
  arrived_.wait_for(lock, timeout, [&] {
    for (const auto& [arrived_path, when] : arrivals_) {
      if (arrived_path == path && when >= since) {
        found = when;
        return true;
      }
    }
    return false;
  });
  return found;
}

}  // namespace velomir::bench
