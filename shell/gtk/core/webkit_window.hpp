// A window of the GTK backend: one GtkWindow holding one WebKitWebView.
#pragma once

#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/window_core.hpp"

namespace velomir::shell::gtk {

struct WebkitApp;
struct WindowClosing;
struct WindowDownloads;

// Lives on the UI thread; other threads reach it only through post_to_ui.
struct WebkitWindow final : detail::WindowCore {
  GtkWindow* window = nullptr;
  WebKitWebView* webview = nullptr;
  // The built-in page the window opened on (empty for a kind that opens none).
  std::string start_uri;
  std::shared_ptr<WindowDownloads> downloads;
  // Its close as it goes: the page's say, the question, the windows closing with it.
  std::shared_ptr<WindowClosing> closing;
  // The window whose page opened this one (none for "main").
  std::weak_ptr<WebkitWindow> opener;
  // The last top-level address the window's rules admitted: a failed load of it is a
  // failure of the window's page, and only its origin may ask for credentials.
  std::string admitted_top;
  // The address of the document the window shows at its top (the last one committed),
  // and of the one it showed before that.
  std::string shown_top;
  std::string shown_before;

  std::shared_ptr<WebkitApp> webkit_app() const;

  bool is_open() const override { return webview != nullptr; }
  void go_to(const std::string& address) override;
  void run_script(const std::string& script) override;
  Result<bool> ask_focused() const override;
  Result<bool> ask_minimized() const override;
  Result<bool> ask_visible() const override;
};

inline WebkitWindow& webkit_window(detail::WindowCore& window) { return static_cast<WebkitWindow&>(window); }
inline std::shared_ptr<WebkitWindow> webkit_window(const std::shared_ptr<detail::WindowCore>& window) {
  return std::static_pointer_cast<WebkitWindow>(window);
}

}  // namespace velomir::shell::gtk
