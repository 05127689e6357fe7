// The in-memory shell backend, for tests of the app without an engine or a display.
// It implements shell.hpp (link velomir_shell_fake in place of a real backend) and lets
// the test play the parts a real shell plays: the UI thread, the script bridge, the
// windows' answers, and the loop's end.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/fake/fake_app.hpp"
#include "shell/fake/fake_window.hpp"
#include "shell/shell.hpp"

namespace velomir::shell::fake {


// The answer to a page's call; it may come from a worker thread.
class PendingAnswer {
 public:
  struct Value {
    bool resolved = false;
    Json value;
  };

  PendingAnswer();
  // Blocks until the call is answered. Every call is answered: a responder dropped
  // unanswered rejects it.
  Value wait() const;
  bool answered() const;
  // Records the answer; the first one counts.
  void settle(bool resolved, Json value) const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable settled;
    std::optional<Value> value;
  };
  std::shared_ptr<State> state_;
};

// An application on this backend for one test. The thread that made it is the UI
// thread: the setup hook, page calls and window questions run on it, and the work
// other threads post to the UI thread waits until it calls run_ui_work. When it goes,
// the loop ends, the worker threads finish their tasks, and the app is released on
// this thread (never on a worker).
class RunningApp {
 public:
  // Builds the app from `builder` and starts its loop, which calls the setup hook.
  static Result<RunningApp> start(Builder builder, Context context);

  RunningApp(RunningApp&& other) noexcept = default;
  RunningApp& operator=(RunningApp&&) = delete;
  ~RunningApp();

  AppHandle handle() const;

  // Runs the work posted to the UI thread so far, and what that work posts; answers how
  // many pieces ran.
  std::size_t run_ui_work();
  // Ends the loop as a closing app does: posting to the UI thread fails from now on.
  void end_loop();

  // A page call as a page's bridge script sends it, down the shell's own bridge road:
  // the permission registry's check of the page's origin in the window, then the
  // command handler ("Command <name> not found" when it declines). Made from the top
  // document of the window labelled `window_label`; no such window makes it a web view
  // outside any web-view window.
  PendingAnswer call(std::string_view window_label, std::string_view origin, std::string command,
                     Payload payload = Json::object());

  // An address handed over by a later start of the app, as its command line carries it:
  // the open handler's answer, which such a start would print when it is an error.
  Result<void> open_from_outside(const std::string& address);

  // A window the web app opened from `opener` (a sign-in popup, say), as an engine
  // makes one: an app window, by that kind's rules.
  std::shared_ptr<Window> open_app_window(std::string_view opener, std::string label);

  // The window labelled `label`, or nullptr.
  std::shared_ptr<Window> window(std::string_view label) const;

  // What the plug-ins of shell.hpp (notification_plugin, url_opener_plugin) were asked.
  std::vector<Notification> notifications_shown() const;
  std::vector<std::string> urls_requested() const;
  // From now on the plug-in refuses with `message`.
  void fail_notifications(std::string message);
  void fail_url_opener(std::string message);

 private:
  explicit RunningApp(std::shared_ptr<FakeApp> core) : core_(std::move(core)) {}
  std::shared_ptr<FakeApp> core_;
};

}  // namespace velomir::shell::fake
