#include "shell/task_pool.hpp"

#include <cstdio>
#include <exception>
#include <utility>

namespace velomir::shell {

TaskPool::TaskPool(unsigned threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A task that throws must not take the pool down with it; its responder (if any)
    // is dropped with the task and rejects the call. What it threw is a bug, so it is
    // said on standard error rather than lost.
    try {
      task();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "velomir: a task failed: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "velomir: a task failed with an exception of unknown type\n");
    }
  }
}

}  // namespace velomir::shell
