// The peak of an application's memory while it works: the PSS of its whole process
// tree, sampled on a thread of its own until the sampler is stopped.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velomir::bench {

class PeakMemory {
 public:
  PeakMemory(pid_t root, std::chrono::milliseconds every);
  ~PeakMemory();
  PeakMemory(const PeakMemory&) = delete;
  PeakMemory& operator=(const PeakMemory&) = delete;

  // Stops sampling (after one last sample) and gives the highest sum seen, in MiB.
  double stop();

 private:
  void sample();

  pid_t root_;
  std::chrono::milliseconds every_;
  long peak_kib_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace velomir::bench
