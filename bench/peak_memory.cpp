#include "bench/peak_memory.hpp"

#include <algorithm>

#include "bench/process_memory.hpp"

namespace velomir::bench {

PeakMemory::PeakMemory(pid_t root, std::chrono::milliseconds every) : root_(root), every_(every) {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      lock.unlock();
      sample();
      lock.lock();
      wake_.wait_for(lock, every_, [this] { return stopping_; });
    }
  });
}

PeakMemory::~PeakMemory() { stop(); }

void PeakMemory::sample() {
  long total = total_pss_kib(tree_pss(root_));
  std::lock_guard lock(mutex_);
  peak_kib_ = std::max(peak_kib_, total);
}

double PeakMemory::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
    sample();
  }
  std::lock_guard lock(mutex_);
  return static_cast<double>(peak_kib_) / 1024.0;
}

}  // namespace velomir::bench
