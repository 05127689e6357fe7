// The in-memory backend's record and loop.
#include <cstdio>
#include <cstdlib>

#include "shell/fake/fake_app.hpp"

namespace velomir::shell {

namespace detail {
std::shared_ptr<AppCore> make_app_core() { return std::make_shared<fake::FakeApp>(); }
}  // namespace detail

}  // namespace velomir::shell

namespace velomir::shell::fake {

void FakeApp::run_loop() {
  Result<void> started = start_loop();
  if (!started) {
    std::fprintf(stderr, "error while running %s: %s\n", context.config.product_name.c_str(),
                 started.error().message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
  while (wait_for_ui_work()) run_ui_work();
  std::fflush(stdout);
  // Worker threads may still hold handles; end the process without unwinding them.
  std::_Exit(0);
}

Result<void> FakeApp::start_loop() {
  {
    std::lock_guard lock(ui_mutex_);
    loop_running_ = true;
  }
  if (setup_called || !setup) return {};
  Result<void> set_up = run_setup();
  if (!set_up) return set_up;
  // The process's own arguments follow the setup hook, as on a real backend; their
  // refusals are the open handler's to report.
  for (const std::string& address : arguments) (void)open_from_outside(address);
  return {};
}

std::size_t FakeApp::run_ui_work() {
  std::size_t done = 0;
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(ui_mutex_);
      if (ui_work_.empty()) return done;
      work = std::move(ui_work_.front());
      ui_work_.pop_front();
    }
    work();
    ++done;
  }
}

void FakeApp::end_loop() {
  std::lock_guard lock(ui_mutex_);
  loop_running_ = false;
  ui_wake_.notify_all();
}

bool FakeApp::wait_for_ui_work() {
  std::unique_lock lock(ui_mutex_);
  ui_wake_.wait(lock, [this] { return !ui_work_.empty() || !loop_running_; });
  return loop_running_;
}

void FakeApp::drop_ui_work() {
  std::lock_guard lock(ui_mutex_);
  ui_work_.clear();
}

bool FakeApp::post(std::function<void()> work) {
  std::lock_guard lock(ui_mutex_);
  if (!loop_running_) return false;
  ui_work_.push_back(std::move(work));
  ui_wake_.notify_all();
  return true;
}

}  // namespace velomir::shell::fake
