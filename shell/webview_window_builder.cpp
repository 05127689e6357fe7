// The builder's options, the same for every backend; each backend has its own build().
#include "shell/shell.hpp"

namespace velomir::shell {

WebviewWindowBuilder::WebviewWindowBuilder(AppHandle app, std::string label, std::string builtin_path)
    : core_(app.core()) {
  options_.label = std::move(label);
  options_.builtin_path = std::move(builtin_path);
}

WebviewWindowBuilder& WebviewWindowBuilder::title(std::string title) {
  options_.title = std::move(title);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::inner_size(int width, int height) {
  options_.width = width;
  options_.height = height;
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::min_inner_size(int width, int height) {
  options_.min_size = std::make_pair(width, height);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_navigation(NavigationHandler handler) {
  options_.navigation = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::background_color(std::string color) {
  options_.background_color = std::move(color);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::permission_pages(PageCheck check) {
  options_.permission_pages = std::move(check);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_page_load(PageLoadHandler handler) {
  options_.page_load = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_page_failure(PageFailureHandler handler) {
  options_.page_failure = std::move(handler);
  return *this;
}

}  // namespace velomir::shell
