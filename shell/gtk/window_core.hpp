#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/shell.hpp"

namespace velomir::shell::detail {

struct AppCore;
struct WindowDownloads;

// Lives on the UI thread; other threads reach it only through post_to_ui.
struct WindowCore {
  std::weak_ptr<AppCore> app;
  std::string label;
  std::string start_uri;
  GtkWindow* window = nullptr;
  WebKitWebView* webview = nullptr;
  NavigationHandler navigation;
  std::deque<std::chrono::steady_clock::time_point> recoveries;
  std::shared_ptr<WindowDownloads> downloads;
};

}  // namespace velomir::shell::detail
