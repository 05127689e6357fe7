// The GTK backend's application state, shared by every AppHandle copy.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/shell.hpp"
#include "shell/task_pool.hpp"

namespace velomir::shell::gtk {
struct TopFrameChannel;
}

namespace velomir::shell::detail {

struct WindowCore;

struct AppCore {
  std::weak_ptr<AppCore> self;
  bool setup_called = false;
  // Another instance runs the app; this one only asked it to show its window.
  bool secondary = false;
  Context context;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;
  CommandHandler command_handler;
  SetupHook setup;
  OpenHandler open;
  std::vector<std::string> arguments;
  std::unique_ptr<TaskPool> tasks;

  GtkApplication* gtk_app = nullptr;
  WebKitWebContext* web_context = nullptr;
  WebKitNetworkSession* network_session = nullptr;
  NotificationService* notifications = nullptr;
  UrlOpener* opener = nullptr;

  // Where the web processes ask before a top-level request (top_frame_channel.cpp).
  std::shared_ptr<gtk::TopFrameChannel> top_frame;

  // Set while the main loop runs; posting to the UI thread fails once it has ended.
  std::atomic<bool> loop_running{false};
  // The thread that runs the main loop: the only one that may touch GTK.
  std::thread::id ui_thread;

  std::mutex windows_mutex;
  std::map<std::string, std::shared_ptr<WindowCore>, std::less<>> windows;

  std::string page_scripts() const;
};

// Queues work for the UI thread. False when the main loop is no longer running.
bool post_to_ui(AppCore& app, std::function<void()> work);

}  // namespace velomir::shell::detail
