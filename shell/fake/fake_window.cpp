// Web-view windows of the in-memory backend.
#include "shell/fake/fake_window.hpp"

#include "shell/app_core.hpp"
#include "shell/fake/fake_app.hpp"
#include "shell/builtin.hpp"
#include "shell/handoff_address.hpp"

namespace velomir::shell::fake {

Result<std::shared_ptr<detail::WindowCore>> FakeApp::build_window(WebviewWindowBuilder::Options options) {
  auto window = std::make_shared<Window>();
  window->title = options.title;
  window->builtin_path = options.builtin_path;
  window->width = options.width;
  window->height = options.height;
  window->min_size = options.min_size;
  window->take_app_window(self, options);
  add_window(window);
  // The start page goes through the navigation handler like every other page.
  window->load(builtin_address(options.builtin_path));
  return std::shared_ptr<detail::WindowCore>(window);
}

bool Window::load(const std::string& target) {
  Result<url::Url> parsed = url::parse(target);
  NavigationDecision decision = parsed ? decide(*parsed) : NavigationDecision::kRefuse;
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

std::optional<std::string> Window::fail_page(PageFailure failure) {
  if (!page_failure || !rules().app_recovers_failures) return std::nullopt;
  std::optional<std::string> instead = page_failure(failure);
  if (instead) load(*instead);
  return instead;
}

void Window::close() {
  if (!open) return;
  open = false;
  auto core = app.lock();
  if (!core) return;
  std::shared_ptr<detail::WindowCore> keep_alive = core->window_labelled(label);  // the map may hold the last reference
  core->forget_window(label);
  if (core->all_windows().empty()) static_cast<FakeApp&>(*core).end_loop();
}

Result<bool> Window::answer(const char* question, const Result<bool>& given) const {
  questions.emplace_back(question);
  if (!open) return fail("the window is closed");
  return given;
}

}  // namespace velomir::shell::fake
