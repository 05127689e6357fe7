// The Chromium backend's application record: a GApplication (no GTK) for the one
// instance per user and the command lines, GLib's main loop, and the system's Chromium,
// started with the first window and driven over the DevTools pipe.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "shell/app_core.hpp"
#include "shell/chromium/instance_path.hpp"

namespace velomir::shell::chromium {

class AppClosing;
struct ChromiumWindow;
struct RunningEngine;

struct EngineSetup {
  std::string program;  // find_chromium's answer
  InstancePath instance;
  // Chromium's developer tools may open (VELOMIR_DEVTOOLS=1); else they are shut at once.
  bool developer_tools = false;
};

struct ChromiumApp final : detail::AppCore {
  explicit ChromiumApp(EngineSetup setup);
  ~ChromiumApp() override;

  const EngineSetup setup_of_engine;
  GApplication* application = nullptr;
  // Set while the main loop runs; posting to the UI thread fails once it has ended.
  std::atomic<bool> loop_running{false};
  std::thread::id ui_thread;
  // Chromium and what watches it, from the first window on.
  std::unique_ptr<RunningEngine> engine;
  // How the app ends: asked to stop (a signal), its last window closed, or neither.
  bool stopping = false;
  bool windows_gone = false;
  // Closing windows with their pages' say: the app's end from "main" or Ctrl+Q.
  std::unique_ptr<AppClosing> closing;
  // How many app windows the web app has opened: each one's label ("app-<n>").
  unsigned app_windows_opened = 0;
  int exit_status = 0;

  Result<bool> start_engine() override;
  void engine_ready() override;
  unsigned worker_threads() const override;
  bool post(std::function<void()> work) override;
  [[noreturn]] void run_loop() override;
  Result<std::shared_ptr<detail::WindowCore>> build_window(WebviewWindowBuilder::Options options) override;
  std::string_view builtin_origin() const override;
  void bring_to_front(const std::string& activation_token) override;

  // The window whose page target (and main frame) has this id.
  std::shared_ptr<ChromiumWindow> window_of_frame(const std::string& frame_id);
  // The window of kind "main" not yet given its page, if any.
  std::shared_ptr<ChromiumWindow> window_without_page();

  // ---- ending (engine_end.cpp) ----
  void watch_stop_signals();
  // A stop signal: Chromium closes its windows, and the app ends with 0.
  void stop();
  // The window's page target has gone (the user closed it): the popups kept with it go
  // too; once "main" has, the others are asked, and the app ends with the last one.
  void window_gone(ChromiumWindow& window);
  // A window is open that keeps the app going (a popup whose opener went doesn't).
  bool has_open_window();
  // The pipe has ended: Chromium is reaped, and the loop ends.
  void engine_ended(const Error& why);
  // Something the app can't go on without failed: a line, then the loop ends with status.
  void fail_engine(const std::string& message, int status);
};

// The app's record on this engine.
std::shared_ptr<detail::AppCore> make_chromium_app(EngineSetup setup);

inline ChromiumApp& chromium_app(detail::AppCore& core) { return static_cast<ChromiumApp&>(core); }

}  // namespace velomir::shell::chromium
