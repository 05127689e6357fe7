#pragma once

#include <chrono>
#include <cstdint>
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
  PageLoadHandler page_load;
  std::deque<std::chrono::steady_clock::time_point> recoveries;
  std::shared_ptr<WindowDownloads> downloads;
  // The last top-level address the navigation handler admitted: a failed load of it
  // shows the start page, and only its origin may ask for credentials.
  std::string admitted_top;
  // Counts the user's presses (keys, buttons, touches) in the window; a new-window
  // request is handed off only for a press that no hand-off has used yet.
  std::uint64_t user_actions = 0;
  std::uint64_t used_action = 0;
};

// Asks the window's navigation handler about a top-level navigation to `uri`; true
// lets it go on. A target the URL parser rejects is refused.
bool admit_top_level(WindowCore& window, const std::string& uri);

}  // namespace velomir::shell::detail
