// A window's state behind every WebviewWindow copy, the same for every backend: its
// label and kind, the app's handlers, and the user-activation record of its page. A
// backend derives its own record from it, holding the engine's window.
#pragma once

#include <memory>
#include <string>

#include "shell/page_activation.hpp"
#include "shell/shell.hpp"
#include "shell/window_kind.hpp"

namespace velomir::shell::detail {

struct AppCore;

// Lives on the UI thread; other threads reach it only through post_to_ui.
struct WindowCore {
  virtual ~WindowCore() = default;

  std::weak_ptr<AppCore> app;
  std::string label;
  WindowKind kind = WindowKind::kMain;
  // The app's navigation handler, for a kind the app guards.
  NavigationHandler navigation;
  PageLoadHandler page_load;
  PageFailureHandler page_failure;
  // Which pages may prompt for page permissions; app windows take their opener's.
  PageCheck permission_pages;
  PageActivation activation;

  const WindowKindRules& rules() const { return rules_of(kind); }

  // Becomes the app's own window ("main") as `options` describe it: its label and the
  // app's handlers, which the options give up.
  void take_app_window(std::weak_ptr<AppCore> owner, WebviewWindowBuilder::Options& options) {
    app = std::move(owner);
    label = options.label;
    kind = WindowKind::kMain;
    navigation = std::move(options.navigation);
    page_load = std::move(options.page_load);
    page_failure = std::move(options.page_failure);
    permission_pages = std::move(options.permission_pages);
  }
  // The decision about a top-level navigation, by the kind's rule. A window without a
  // rule goes anywhere.
  NavigationDecision decide(const url::Url& target) const {
    if (auto own = rules().own_navigation) return own(target);
    return navigation ? navigation(target) : NavigationDecision::kAdmit;
  }

  // ---- what a backend provides (on the UI thread) ----
  virtual bool is_open() const = 0;
  virtual void go_to(const std::string& address) = 0;
  virtual void run_script(const std::string& script) = 0;
  // The page's print function at the app's request: the dialog it opens needs no press
  // (the backend puts each dialog the engine would open to `activation.may_print`). A
  // request while a dialog is open is dropped.
  void print_page() {
    if (activation.app_asks_to_print()) run_script(std::string(kPrintScript));
  }
  virtual Result<bool> ask_focused() const = 0;
  virtual Result<bool> ask_minimized() const = 0;
  virtual Result<bool> ask_visible() const = 0;
};

// Runs `work` on the UI thread while the window is open; the loop's-end error once
// posting fails.
Result<void> post_to_window(const std::shared_ptr<WindowCore>& window, std::function<void(WindowCore&)> work);

}  // namespace velomir::shell::detail
