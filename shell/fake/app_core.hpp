// The in-memory backend's application state, shared by every AppHandle copy. There is
// no engine and no display: the thread that drives the test stands in for the UI
// thread, and work posted to the UI thread waits in a queue until that thread runs it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "shell/shell.hpp"
#include "shell/task_pool.hpp"

namespace velomir::shell::detail {

struct WindowCore;

struct AppCore {
  std::weak_ptr<AppCore> self;
  Context context;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;
  CommandHandler command_handler;
  SetupHook setup;
  OpenHandler open;
  std::vector<std::string> arguments;
  bool setup_called = false;
  std::unique_ptr<TaskPool> tasks;
  NotificationService* notifications = nullptr;
  UrlOpener* opener = nullptr;

  std::mutex windows_mutex;
  std::map<std::string, std::shared_ptr<WindowCore>, std::less<>> windows;

  // The UI thread's queue. Posting succeeds only while the loop runs.
  std::mutex ui_mutex;
  std::condition_variable ui_wake;
  std::deque<std::function<void()>> ui_work;
  bool loop_running = false;

  // Marks the loop as running and calls the setup hook once, as a loop that has become
  // ready does.
  Result<void> start_loop();
  // Hands one address to the open handler; none registered takes it without a word.
  Result<void> open_from_outside(const std::string& address);
  // Runs the queued UI work, including what that work posts, on this thread.
  std::size_t run_ui_work();
  void end_loop();
};

// Queues work for the UI thread. False when the loop is not running.
bool post_to_ui(AppCore& app, std::function<void()> work);

}  // namespace velomir::shell::detail
