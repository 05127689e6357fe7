// The app's window "main": Chromium's app window, started with it.
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/engine_launch.hpp"

namespace velomir::shell::chromium {

Result<std::shared_ptr<detail::WindowCore>> ChromiumApp::build_window(WebviewWindowBuilder::Options options) {
  // Chromium shows one app window of the app's own; app windows come from its page.
  if (engine) return fail("the Chromium engine shows one main window");
  auto window = std::make_shared<ChromiumWindow>();
  window->self = window;
  window->take_app_window(self, options);
  window->start_address = std::string(builtin_origin()) + "/" + options.builtin_path;
  window->wanted_inner_size = std::make_pair(options.width, options.height);

  // In the app's record before Chromium starts: its page target finds the window.
  add_window(window);
  Result<std::unique_ptr<RunningEngine>> started = start_chromium(*this, options);
  if (!started) {
    forget_window(window->label);
    return started.error();
  }
  engine = std::move(*started);
  return std::shared_ptr<detail::WindowCore>(window);
}

}  // namespace velomir::shell::chromium
