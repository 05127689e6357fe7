// Web-view windows of the in-memory backend.
#include "shell/fake/app_core.hpp"
#include "shell/fake/window_core.hpp"
#include "shell/handoff_address.hpp"

namespace velomir::shell {

using detail::AppCore;
using detail::WindowCore;

Result<WebviewWindow> WebviewWindowBuilder::build() {
  AppCore& app = *core_;
  {
    std::lock_guard lock(app.windows_mutex);
    if (app.windows.count(options_.label)) return fail("a window labelled " + options_.label + " already exists");
  }
  auto window = std::make_shared<WindowCore>();
  window->app = core_;
  window->label = options_.label;
  window->title = options_.title;
  window->builtin_path = options_.builtin_path;
  window->width = options_.width;
  window->height = options_.height;
  window->min_size = options_.min_size;
  window->navigation = std::move(options_.navigation);
  window->page_load = std::move(options_.page_load);
  {
    std::lock_guard lock(app.windows_mutex);
    app.windows.emplace(window->label, window);
  }
  // The start page goes through the navigation handler like every other page.
  window->load(std::string(kBuiltinOrigin) + "/" + options_.builtin_path);
  return WebviewWindow(window);
}

// ---- WebviewWindow ------------------------------------------------------------------

const std::string& WebviewWindow::label() const { return core_->label; }

namespace {

Result<void> post_to_window(const std::shared_ptr<WindowCore>& window,
                            std::function<void(WindowCore&)> work) {
  auto app = window->app.lock();
  if (!app) return fail(std::string(kLoopEndedError));
  bool posted = detail::post_to_ui(*app, [window, work = std::move(work)] {
    if (window->open) work(*window);
  });
  if (!posted) return fail(std::string(kLoopEndedError));
  return {};
}

Result<bool> answer(WindowCore& window, const char* question, const Result<bool>& answer) {
  window.questions.emplace_back(question);
  if (!window.open) return fail("the window is closed");
  return answer;
}

}  // namespace

Result<void> WebviewWindow::navigate(const url::Url& target) const {
  return post_to_window(core_, [href = target.href()](WindowCore& window) { window.load(href); });
}

Result<void> WebviewWindow::eval(std::string script) const {
  return post_to_window(core_, [script = std::move(script)](WindowCore& window) {
    window.scripts.push_back(script);
  });
}

Result<bool> WebviewWindow::is_focused() const { return answer(*core_, "focused", core_->focused); }
Result<bool> WebviewWindow::is_minimized() const { return answer(*core_, "minimized", core_->minimized); }
Result<bool> WebviewWindow::is_visible() const { return answer(*core_, "visible", core_->visible); }

}  // namespace velomir::shell

namespace velomir::shell::detail {

bool WindowCore::load(const std::string& target) {
  Result<url::Url> parsed = url::parse(target);
  NavigationDecision decision =
      !parsed ? NavigationDecision::kRefuse : navigation ? navigation(*parsed) : NavigationDecision::kAdmit;
  // Every load here stands for a user's action (this backend has no pages acting on
  // their own), so a hand-off always reaches the opener.
  if (decision == NavigationDecision::kHandOff) {
    auto core = app.lock();
    if (core && core->opener) (void)core->opener->open_url(handoff_address(*parsed));
  }
  bool admitted = decision == NavigationDecision::kAdmit;
  navigations.push_back({target, admitted});
  if (admitted) {
    address = parsed->href();
    if (page_load) page_load(*parsed);
  }
  return admitted;
}

void WindowCore::close() {
  if (!open) return;
  open = false;
  auto core = app.lock();
  if (!core) return;
  std::shared_ptr<WindowCore> keep_alive;  // the map may hold the last reference to this
  bool last = false;
  {
    std::lock_guard lock(core->windows_mutex);
    auto found = core->windows.find(label);
    if (found != core->windows.end()) {
      keep_alive = std::move(found->second);
      core->windows.erase(found);
    }
    last = core->windows.empty();
  }
  if (last) core->end_loop();
}

}  // namespace velomir::shell::detail
