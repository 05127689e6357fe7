// The app's own windows ("main"), built from the app's description.
#include "shell/app_core.hpp"
#include "shell/builtin.hpp"
#include "shell/gtk/app_core.hpp"
#include "shell/gtk/window_assembly.hpp"
#include "shell/gtk/window_core.hpp"

namespace velomir::shell {

Result<WebviewWindow> WebviewWindowBuilder::build() {
  auto& app = gtk::webkit_app(*core_);
  if (app.window_labelled(options_.label)) return fail("a window labelled " + options_.label + " already exists");
  auto window = std::make_shared<gtk::WebkitWindow>();
  window->app = core_;
  window->label = options_.label;
  window->kind = WindowKind::kMain;
  window->navigation = std::move(options_.navigation);
  window->page_load = std::move(options_.page_load);
  window->page_failure = std::move(options_.page_failure);
  window->permission_pages = std::move(options_.permission_pages);
  window->start_uri = builtin_address(options_.builtin_path);

  gtk::WindowLook look{options_.title, {options_.width, options_.height}, std::nullopt, options_.background_color};
  if (options_.min_size) look.min_size = gtk::Size{options_.min_size->first, options_.min_size->second};
  if (Result<void> assembled = gtk::assemble_window(app, *window, look); !assembled) return assembled.error();

  app.add_window(window);
  webkit_web_view_load_uri(window->webview, window->start_uri.c_str());
  gtk_window_present(window->window);
  return WebviewWindow(window);
}

}  // namespace velomir::shell
