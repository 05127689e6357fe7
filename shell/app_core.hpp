// The application's state behind every AppHandle copy: what the app registered, the
// windows by label and the worker pool, the same for every backend. A backend derives
// its own record from it, with the engine's state and the way to the UI thread.
#pragma once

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
  virtual ~AppCore() = default;

  std::weak_ptr<AppCore> self;
  bool setup_called = false;
  // Another instance runs the app; this one only hands it the arguments.
  bool secondary = false;
  Context context;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;
  CommandHandler command_handler;
  SetupHook setup;
  OpenHandler open;
  std::vector<std::string> arguments;
  std::unique_ptr<TaskPool> tasks;
  NotificationService* notifications = nullptr;
  UrlOpener* opener = nullptr;

  std::mutex windows_mutex;
  std::map<std::string, std::shared_ptr<WindowCore>, std::less<>> windows;

  // ---- what a backend provides ----
  // Starts the engine before the plug-ins: the display, the one-instance claim, the
  // engine's own context. False: another instance runs the app, and nothing more is
  // built here.
  virtual Result<bool> start_engine() = 0;
  // After the plug-ins have started: the engine may now call the app.
  virtual void engine_ready() {}
  virtual unsigned worker_threads() const = 0;
  // Queues work for the UI thread. False when the loop is not running.
  virtual bool post(std::function<void()> work) = 0;
  // Runs the loop on this thread and ends the process (see App::run).
  [[noreturn]] virtual void run_loop() = 0;
  // A window of kind "main" as the app described it, on the UI thread.
  virtual Result<std::shared_ptr<WindowCore>> build_window(WebviewWindowBuilder::Options options) = 0;
  // The origin the engine serves the built-in pages under.
  virtual std::string_view builtin_origin() const { return kBuiltinOrigin; }
  // Brings the app's windows to the front, with the activation token of the user's
  // action that asked for it when there is one (a notification's click).
  virtual void bring_to_front(const std::string& activation_token) = 0;

  // ---- the same for every backend ----
  // The scripts every page gets before its own: the bridge object, then the plug-ins'.
  std::string page_scripts() const;
  // Calls the setup hook, once; later calls do nothing.
  Result<void> run_setup();
  // Hands one address to the open handler; none registered takes it without a word.
  Result<void> open_from_outside(const std::string& address);
  std::shared_ptr<WindowCore> window_labelled(std::string_view label);
  // The window whose kind holds the app's single-instance role ("main"), if open.
  std::shared_ptr<WindowCore> main_window();
  // Every window, in label order: a copy, so the caller may open or close windows.
  std::vector<std::shared_ptr<WindowCore>> all_windows();
  void add_window(std::shared_ptr<WindowCore> window);
  // Drops the record of a window that has gone; its last reference may go with it.
  void forget_window(const std::string& label);
};

// Built for the engine the program runs on: its backend's own record, derived from
// AppCore. Choices about the process's environment are made here, before any thread
// starts.
std::shared_ptr<AppCore> make_app_core();

inline bool post_to_ui(AppCore& app, std::function<void()> work) { return app.post(std::move(work)); }

}  // namespace velomir::shell::detail
