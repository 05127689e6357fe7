// The app's own windows ("main"), built from the app's description.
#include "shell/builtin.hpp"
#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/window/window_assembly.hpp"
#include "shell/gtk/core/webkit_window.hpp"

namespace velomir::shell::gtk {

// Fills the window's record, assembles the widgets from it, then registers, loads and shows the
// window. A failed assembly returns before add_window, so the app isn't given a half-built window.
Result<std::shared_ptr<detail::WindowCore>> WebkitApp::build_window(WebviewWindowBuilder::Options options) {
  auto window = std::make_shared<WebkitWindow>();
  window->take_app_window(self, options);
  window->start_uri = builtin_address(options.builtin_path);

  WindowLook look{options.title, {options.width, options.height}, std::nullopt, options.background_color};
  if (options.min_size) look.min_size = Size{options.min_size->first, options.min_size->second};
  if (Result<void> assembled = assemble_window(*this, *window, look); !assembled) return assembled.error();

  add_window(window);
  // Loaded only after assembly, so the policy, failure and permission handlers connected there are
  // in place for the first page too.
  webkit_web_view_load_uri(window->webview, window->start_uri.c_str());
  gtk_window_present(window->window);
  return std::shared_ptr<detail::WindowCore>(window);
}

}  // namespace velomir::shell::gtk
