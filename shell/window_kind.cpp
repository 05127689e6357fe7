#include "shell/window_kind.hpp"

namespace velomir::shell {

namespace {

bool is_web(const url::Url& target) { return target.scheme == "http" || target.scheme == "https"; }

bool is_blank(const url::Url& target) {
  return target.scheme == "about" && target.has_opaque_path && target.opaque_path == "blank";
}

}  // namespace

NavigationDecision app_window_navigation(const url::Url& target) {
  return is_web(target) || is_blank(target) ? NavigationDecision::kAdmit : NavigationDecision::kRefuse;
}

NewWindowRoute route_new_window(const NavigationHandler& opener_rules, std::string_view target) {
  if (target.empty()) return NewWindowRoute::kAppWindow;
  Result<url::Url> parsed = url::parse(target);
  if (!parsed) return NewWindowRoute::kHandOff;
  if (is_blank(*parsed)) return NewWindowRoute::kAppWindow;
  if (is_web(*parsed) && opener_rules && opener_rules(*parsed) == NavigationDecision::kAdmit) {
    return NewWindowRoute::kAppWindow;
  }
  return NewWindowRoute::kHandOff;
}

}  // namespace velomir::shell
