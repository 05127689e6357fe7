#include "app/main_window.hpp"

#include <memory>
#include <string>

#include "app/connect.hpp"
#include "app/navigation_guard.hpp"
#include "app/start_page_recovery.hpp"

namespace velomir::app {

namespace {
// The start page's background (--bg in offline/start.css): the window shows it from
// its first frame, before the page has painted.
constexpr char kStartPageBackground[] = "#0a5a3c";
}  // namespace

Result<void> setup_main_window(const shell::AppHandle& app) {
  shell::AppHandle guard_handle = app;
  auto recovery = std::make_shared<StartPageRecovery>(app.builtin_address(kStartPage));
  Result<shell::WebviewWindow> window =
      shell::WebviewWindowBuilder(app, kMainWindowLabel, std::string(kStartPage))
          .title("VeloMir")
          .inner_size(1180, 820)
          .min_inner_size(360, 560)
          .background_color(kStartPageBackground)
          .permission_pages([guard_handle](const url::Url& page) {
            return may_ask_permissions(page, guard_handle.state<Allowed>());
          })
          .on_navigation([guard_handle](const url::Url& target) {
            return navigation_guard(guard_handle, target);
          })
          .on_page_load([guard_handle](const url::Url&) {
            guard_handle.state<ConnectionAttempts>().page_shown();
          })
          .on_page_failure([recovery](const shell::PageFailure& failure) -> std::optional<std::string> {
            return recovery->after(failure);
          })
          .build();
  if (!window) return window.error();
  return {};
}

}  // namespace velomir::app
