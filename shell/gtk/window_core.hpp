#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/navigation_starts.hpp"
#include "shell/shell.hpp"
#include "shell/user_activation.hpp"
#include "shell/window_kind.hpp"

namespace velomir::shell::detail {

struct AppCore;
struct WindowDownloads;

// Lives on the UI thread; other threads reach it only through post_to_ui.
struct WindowCore {
  std::weak_ptr<AppCore> app;
  std::string label;
  WindowKind kind = WindowKind::kMain;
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
  // The address of the document the window shows at its top (the last one committed).
  std::string shown_top;
  // Counts the user's presses (keys, buttons, touches) in the window.
  std::uint64_t user_actions = 0;
  // The latest press, until a hand-off (or a new window) uses it up.
  UserActivation activation;
  // When the web view set off to each address lately, in any of its frames.
  NavigationStarts navigation_starts;
  // The count of presses when the top-level document last reported one: equal to
  // user_actions when the latest press was in the top document, not in a frame.
  std::uint64_t top_document_press = 0;
  // Which pages may prompt for page permissions; app windows take their opener's.
  PageCheck permission_pages;
};

// Hands `target` to the desktop's default handler when the user's latest press in the
// window is fresh and unused, and uses it up; otherwise does nothing. True when handed.
bool hand_off_for_user(WindowCore& window, const url::Url& target);

// Connects what every window's web view needs of the window: its policy decisions, new
// windows, credentials, failed loads, page loads and the user's presses.
void watch_page(WindowCore& window);

// A window's "destroy" handler (`data` is its WindowCore): the window leaves the app's
// record, which held its last reference.
void forget_destroyed_window(GtkWidget* widget, gpointer data);

// Asks the window's navigation handler about a top-level navigation to `uri`; true
// lets it go on. A target the URL parser rejects is refused.
bool admit_top_level(WindowCore& window, const std::string& uri);

}  // namespace velomir::shell::detail
