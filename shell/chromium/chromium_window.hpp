// A window of the Chromium backend: one of Chromium's app windows, that is one page
// target, driven over its flatten-mode session.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/chromium/devtools_connection.hpp"
#include "shell/chromium/script_target.hpp"
#include "shell/window_core.hpp"

namespace velomir::shell::chromium {

struct ChromiumApp;

// What the window questions are answered from: the top document's own reports (its
// isolated world) and Chromium's window state, kept current as they change.
struct PresenceState {
  bool focused = false;
  bool visible = true;
  bool minimized = false;
  std::optional<int> window_id;  // Chromium's number of the window (Browser domain)
};

// What the window decided about a new window its page asked Chromium for (a
// Page.windowOpen with the user's gesture): the kind it opens as, or none when Chromium's
// window for it is to be closed before it loads. Chromium's page target for it follows.
struct OpenVerdict {
  std::optional<WindowKind> kind;
  std::chrono::steady_clock::time_point when;
};

// The link or image the user right-clicked in the window's page, while Chromium's menu
// for it may still be open: the address its "open in new tab" items would load.
struct MenuTarget {
  std::string address;
  std::chrono::steady_clock::time_point when;
};

// Lives on the UI thread; other threads reach it only through post_to_ui.
struct ChromiumWindow final : detail::WindowCore {
  std::weak_ptr<ChromiumWindow> self;

  // The page target, once Chromium has shown it: its id is also its main frame's.
  DevToolsConnection* devtools = nullptr;
  std::string target_id;
  ScriptTarget page;
  // Its frames of other sites, by their sessions.
  std::map<std::string, std::unique_ptr<ScriptTarget>> frames;
  // Set up (scripts, bindings) and running: navigations and scripts go to the page.
  bool ready = false;
  bool closed = false;

  // The built-in page the window opens on; the last address asked for before ready.
  std::string start_address;
  std::optional<std::string> waiting_address;
  // The built-in address the app sent the window to, until its request comes.
  std::string app_builtin_request;
  // The main frame's latest navigation as Chromium started it, and of which type.
  std::string started_address;
  std::string started_type;
  // The last top-level address the window's rules admitted, and the document shown.
  std::string admitted_top;
  std::string shown_top;

  // An app window's opener, and the verdicts on this window's new windows whose page
  // targets haven't come yet, oldest first.
  std::weak_ptr<ChromiumWindow> opener;
  std::deque<OpenVerdict> open_verdicts;
  std::optional<MenuTarget> menu_target;

  PresenceState presence;
  // The inner size asked for at the first start, until it has been measured and set.
  std::optional<std::pair<int, int>> wanted_inner_size;

  std::shared_ptr<ChromiumApp> chromium_app() const;
  // A command to the page's session (or a frame's); nothing before the page is attached.
  void send(std::string method, nlohmann::json params, DevToolsConnection::Reply reply = nullptr);
  void send_to(const SessionId& session, std::string method, nlohmann::json params,
               DevToolsConnection::Reply reply = nullptr);
  // An event of the page's session (or a frame's), for as long as that target is watched.
  void subscribe(std::string method, EventHandler handler);
  void subscribe_to(ScriptTarget& target, std::string method, EventHandler handler);
  // Sends the page to `address` now (the window is ready).
  void navigate(const std::string& address);

  bool is_open() const override { return !closed; }
  void go_to(const std::string& address) override;
  void run_script(const std::string& script) override;
  Result<bool> ask_focused() const override;
  Result<bool> ask_minimized() const override;
  Result<bool> ask_visible() const override;
};

inline ChromiumWindow& chromium_window(detail::WindowCore& window) { return static_cast<ChromiumWindow&>(window); }
inline std::shared_ptr<ChromiumWindow> chromium_window(const std::shared_ptr<detail::WindowCore>& window) {
  return std::static_pointer_cast<ChromiumWindow>(window);
}

}  // namespace velomir::shell::chromium
