// WebviewWindow: the same for every backend. Work from other threads is posted to the
// UI thread; the window questions are the backend's.
#include "shell/app_core.hpp"
#include "shell/window_core.hpp"

namespace velomir::shell {

using detail::WindowCore;

const std::string& WebviewWindow::label() const { return core_->label; }

Result<void> WebviewWindow::navigate(const url::Url& target) const {
  return detail::post_to_window(core_, [href = target.href()](WindowCore& window) { window.go_to(href); });
}

Result<void> WebviewWindow::eval(std::string script) const {
  return detail::post_to_window(core_, [script = std::move(script)](WindowCore& window) {
    window.run_script(script);
  });
}

Result<void> WebviewWindow::print() const {
  return detail::post_to_window(core_, [](WindowCore& window) { window.print_page(); });
}

Result<bool> WebviewWindow::is_focused() const { return core_->ask_focused(); }
Result<bool> WebviewWindow::is_minimized() const { return core_->ask_minimized(); }
Result<bool> WebviewWindow::is_visible() const { return core_->ask_visible(); }

}  // namespace velomir::shell

namespace velomir::shell::detail {

Result<void> post_to_window(const std::shared_ptr<WindowCore>& window, std::function<void(WindowCore&)> work) {
  auto app = window->app.lock();
  if (!app) return fail(std::string(kLoopEndedError));
  bool posted = post_to_ui(*app, [window, work = std::move(work)] {
    if (window->is_open()) work(*window);
  });
  if (!posted) return fail(std::string(kLoopEndedError));
  return {};
}

}  // namespace velomir::shell::detail
