// The admitted origins of the window: written by connect, read by the navigation guard.
#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velomir::app {

// A lock with a poisoned mark: a holder that leaves by an exception marks the record,
// and from then on every access reports it instead of touching a half-written list.
class Allowed {
 public:
  using Origins = std::vector<std::string>;

  // Runs fn(origins) under the lock. nullopt when the lock is poisoned (fn not run).
  template <class Fn>
  auto with_origins(Fn&& fn) -> std::optional<decltype(fn(std::declval<Origins&>()))> {
    std::lock_guard lock(mutex_);
    if (poisoned_) return std::nullopt;
    PoisonOnThrow guard{poisoned_};
    return std::forward<Fn>(fn)(origins_);
  }

  bool poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  struct PoisonOnThrow {
    bool& poisoned;
    int exceptions_before = std::uncaught_exceptions();
    ~PoisonOnThrow() {
      if (std::uncaught_exceptions() > exceptions_before) poisoned = true;
    }
  };

  mutable std::mutex mutex_;
  Origins origins_;
  bool poisoned_ = false;
};

}  // namespace velomir::app
