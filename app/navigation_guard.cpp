#include "app/navigation_guard.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace velomir::app {

namespace {

constexpr std::array<std::string_view, 4> kAlwaysAdmittedSchemes = {
    "data", "blob", "about", shell::kBuiltinScheme};
constexpr std::array<std::string_view, 4> kHandedOffSchemes = {"http", "https", "mailto", "tel"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

bool origin_admitted(const url::Url& target, Allowed& allowed) {
  url::Origin origin = target.origin();
  // An opaque origin is never the same as anything, not even an entry reading "null".
  if (origin.is_opaque()) return false;
  const std::string text = origin.serialize();
  std::optional<bool> found = allowed.with_origins([&](const Allowed::Origins& origins) {
    return std::find(origins.begin(), origins.end(), text) != origins.end();
  });
  return found.value_or(false);  // poisoned: not admitted
}

}  // namespace

NavigationVerdict judge_navigation(const url::Url& target, Allowed& allowed) {
  if (contains(kAlwaysAdmittedSchemes, target.scheme)) return NavigationVerdict::kAdmit;
  if (target.host && *target.host == shell::kBuiltinAssetHost) return NavigationVerdict::kAdmit;
  if (origin_admitted(target, allowed)) return NavigationVerdict::kAdmit;
  if (contains(kHandedOffSchemes, target.scheme)) return NavigationVerdict::kHandOff;
  return NavigationVerdict::kRefuse;
}

bool may_ask_permissions(const url::Url& page, Allowed& allowed) {
  return (page.scheme == "http" || page.scheme == "https") && origin_admitted(page, allowed);
}

bool navigation_guard(const shell::AppHandle& app, const url::Url& target) {
  NavigationVerdict verdict = judge_navigation(target, app.state<Allowed>());
  if (verdict == NavigationVerdict::kHandOff) {
    // The opener's answer changes nothing: the window stays where it is either way.
    (void)app.opener().open_url(target.href());
  }
  return verdict == NavigationVerdict::kAdmit;
}

}  // namespace velomir::app
