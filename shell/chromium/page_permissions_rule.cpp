/*
 * Builds the check that decides, from the windows open at the moment of the call, whether a page
 * may ask for permissions.
 */
#include "shell/chromium/page_permissions_rule.hpp"

#include <memory>
#include <string>

#include "shell/builtin.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/window_core.hpp"

namespace velomir::shell::chromium {

AskingPages app_asking_pages(ChromiumApp& app) {
  // The app is captured by reference, so it must outlive the returned function.
  return [&app](const url::Url& page) {
    if (is_builtin_origin(page, app.builtin_origin())) return false;
    for (const std::shared_ptr<detail::WindowCore>& window : app.all_windows()) {
      if (window->is_open() && window->permission_pages && window->permission_pages(page)) return true;
    }
    return false;
  };
}

}  // namespace velomir::shell::chromium
