#include "shell/window_kind.hpp"

#include "url/url_kinds.hpp"

namespace velomir::shell {

namespace {

constexpr WindowKindRules kMainRules{
    .kind = WindowKind::kMain,
    .guarded_by_app = true,
    .own_navigation = nullptr,
    .app_recovers_failures = true,
    .remembers_geometry = true,
    .shows_location_in_title = false,
    .tied_to_opener = false,
    .page_may_close = false,
    .has_bridge = true,
    .single_instance_role = true,
};

constexpr WindowKindRules kAppRules{
    .kind = WindowKind::kApp,
    .guarded_by_app = false,
    .own_navigation = app_window_navigation,
    .app_recovers_failures = false,
    .remembers_geometry = false,
    .shows_location_in_title = true,
    .tied_to_opener = false,
    .page_may_close = true,
    .has_bridge = false,
    .single_instance_role = false,
};

constexpr WindowKindRules kPopupRules{
    .kind = WindowKind::kPopup,
    .guarded_by_app = false,
    .own_navigation = app_window_navigation,
    .app_recovers_failures = false,
    .remembers_geometry = false,
    .shows_location_in_title = true,
    .tied_to_opener = true,
    .page_may_close = true,
    .has_bridge = false,
    .single_instance_role = false,
};

}  // namespace

const WindowKindRules& rules_of(WindowKind kind) {
  switch (kind) {
    case WindowKind::kMain:
      return kMainRules;
    case WindowKind::kApp:
      return kAppRules;
    case WindowKind::kPopup:
      return kPopupRules;
  }
  return kAppRules;
}

WindowKind kind_of_opened_window(const OpenedWindowFeatures& features) {
  const bool popup = features.placed || !features.location_bar || !features.tool_bar || !features.menu_bar ||
                     !features.resizable || !features.scrollbars || !features.status_bar;
  return popup ? WindowKind::kPopup : WindowKind::kApp;
}

NavigationDecision app_window_navigation(const url::Url& target) {
  return url::is_http_or_https(target) || url::is_about_blank(target) ? NavigationDecision::kAdmit
                                                                       : NavigationDecision::kRefuse;
}

NewWindowRoute route_new_window(const NavigationHandler& opener_rules, std::string_view target) {
  if (target.empty()) return NewWindowRoute::kAppWindow;
  Result<url::Url> parsed = url::parse(target);
  if (!parsed) return NewWindowRoute::kHandOff;
  if (url::is_about_blank(*parsed)) return NewWindowRoute::kAppWindow;
  if (url::is_http_or_https(*parsed) && opener_rules && opener_rules(*parsed) == NavigationDecision::kAdmit) {
    return NewWindowRoute::kAppWindow;
  }
  return NewWindowRoute::kHandOff;
}

bool hands_off_new_window(const NavigationHandler& app_guard, const url::Url& target) {
  return app_guard && app_guard(target) == NavigationDecision::kHandOff;
}

}  // namespace velomir::shell
