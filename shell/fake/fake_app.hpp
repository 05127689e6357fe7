// The in-memory backend's application record. There is no engine and no display: the
// thread that drives the test stands in for the UI thread, and work posted to the UI
// thread waits in a queue until that thread runs it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "shell/app_core.hpp"

namespace velomir::shell::fake {

struct FakeApp final : detail::AppCore {
  Result<bool> start_engine() override { return true; }
  // Enough to run tasks beside each other, as on any real machine.
  unsigned worker_threads() const override { return 2; }
  bool post(std::function<void()> work) override;
  // A process on this backend: runs posted work as it arrives, until the last window
  // closes.
  [[noreturn]] void run_loop() override;
  Result<std::shared_ptr<detail::WindowCore>> build_window(WebviewWindowBuilder::Options options) override;
  void bring_to_front(const std::string&) override { ++brought_to_front; }

  int brought_to_front = 0;

  // Marks the loop as running and calls the setup hook once, then hands the process's
  // own arguments to the open handler, as a loop that has become ready does.
  Result<void> start_loop();
  // Runs the queued UI work, including what that work posts, on this thread.
  std::size_t run_ui_work();
  void end_loop();
  // Waits for UI work or the loop's end; false when the loop has ended.
  bool wait_for_ui_work();
  void drop_ui_work();

 private:
  std::mutex ui_mutex_;
  std::condition_variable ui_wake_;
  std::deque<std::function<void()>> ui_work_;
  bool loop_running_ = false;
};

}  // namespace velomir::shell::fake
