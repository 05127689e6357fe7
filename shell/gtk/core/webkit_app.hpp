// The GTK backend's application record: GtkApplication owns the main loop, WebKit's
// web context and network session hold every window's pages.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/app_core.hpp"

namespace velomir::shell::gtk {

struct TopFrameChannel;
struct WebkitWindow;

struct WebkitApp final : detail::AppCore {
  GtkApplication* gtk_app = nullptr;
  WebKitWebContext* web_context = nullptr;
  WebKitNetworkSession* network_session = nullptr;

  // Where the web processes ask before a top-level request (top_frame_channel.cpp).
  std::shared_ptr<TopFrameChannel> top_frame;

  // Set while the main loop runs; posting to the UI thread fails once it has ended.
  std::atomic<bool> loop_running{false};
  // The thread that runs the main loop: the only one that may touch GTK.
  std::thread::id ui_thread;

  Result<bool> start_engine() override;
  void engine_ready() override;
  unsigned worker_threads() const override;
  bool post(std::function<void()> work) override;
  [[noreturn]] void run_loop() override;
  Result<std::shared_ptr<detail::WindowCore>> build_window(WebviewWindowBuilder::Options options) override;
  void bring_to_front(const std::string& activation_token) override;

  // The window whose web view is `webview`, if it is one of the app's.
  std::shared_ptr<WebkitWindow> window_of(WebKitWebView* webview);
  std::shared_ptr<WebkitWindow> main_webkit_window();
};

inline WebkitApp& webkit_app(detail::AppCore& core) { return static_cast<WebkitApp&>(core); }

}  // namespace velomir::shell::gtk
