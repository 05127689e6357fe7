#include "shell/gtk/window/chosen_new_window.hpp"

#include <memory>

#include "shell/gtk/core/webkit_window.hpp"
#include "shell/gtk/window/app_window.hpp"
#include "shell/gtk/window/page_policy.hpp"
#include "shell/window_kind.hpp"
#include "url/url_kinds.hpp"

namespace velomir::shell::gtk {

ChosenWindowRoute chosen_window_route(WebkitWindow& window, const std::string& uri) {
  Result<url::Url> target = url::parse(uri);
  if (!target) return ChosenWindowRoute::kNowhere;
  NavigationHandler opener_rules = [&window](const url::Url& to) { return window.decide(to); };
  if (route_new_window(opener_rules, uri) == NewWindowRoute::kAppWindow) {
    // An empty or blank target opens a blank window, which only a page fills.
    return url::is_http_or_https(*target) ? ChosenWindowRoute::kAppWindow : ChosenWindowRoute::kNowhere;
  }
  return hands_off_new_window(app_guard(window), *target) ? ChosenWindowRoute::kDesktop
                                                          : ChosenWindowRoute::kNowhere;
}

void open_chosen_window(WebkitWindow& window, const std::string& uri) {
  // Decided afresh: what the window admits may have changed while the menu was open.
  const ChosenWindowRoute route = chosen_window_route(window, uri);
  if (route == ChosenWindowRoute::kNowhere) return;  // the choice grants the page nothing
  window.activation.menu_chosen();
  if (route == ChosenWindowRoute::kDesktop) {
    Result<url::Url> target = url::parse(uri);
    window.activation.navigation_started(target->href());  // the new window's navigation starts now
    hand_off_for_user(window, *target);
    return;
  }
  if (!window.activation.may_open_window()) return;
  std::shared_ptr<WebkitWindow> opened = build_app_window(window);
  if (!opened) return;
  show_app_window(*opened);
  webkit_web_view_load_uri(opened->webview, uri.c_str());
}

}  // namespace velomir::shell::gtk
