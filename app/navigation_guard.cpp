#include "app/navigation_guard.hpp"
#include "url/url_kinds.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>


namespace velomir::app {

namespace {

// Content that never leaves the web view. Not "blob": a blob address carries the origin
// of the page that made it, and is judged by that origin like any page of it; otherwise
// any frame could put a page of its own into the window through one.
constexpr std::array<std::string_view, 2> kAlwaysAdmittedSchemes = {"data", "about"};
constexpr std::array<std::string_view, 4> kHandedOffSchemes = {"http", "https", "mailto", "tel"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

bool origin_admitted(const url::Origin& origin, Allowed& allowed) {
  // An opaque origin is never the same as anything, not even an entry reading "null".
  if (origin.is_opaque()) return false;
  const std::string text = origin.serialize();
  std::optional<bool> found = allowed.with_origins([&](const Allowed::Origins& origins) {
    return std::find(origins.begin(), origins.end(), text) != origins.end();
  });
  return found.value_or(false);  // poisoned: not admitted
}

}  // namespace

NavigationVerdict judge_navigation(const url::Url& target, Allowed& allowed, std::string_view builtin_origin) {
  if (contains(kAlwaysAdmittedSchemes, target.scheme)) return NavigationVerdict::kAdmit;
  const url::Origin origin = target.origin();
  if (shell::is_builtin_origin(target, builtin_origin)) return NavigationVerdict::kAdmit;
  if (origin_admitted(origin, allowed)) return NavigationVerdict::kAdmit;
  if (contains(kHandedOffSchemes, target.scheme)) return NavigationVerdict::kHandOff;
  return NavigationVerdict::kRefuse;
}

bool is_admitted_web_address(const url::Url& address, Allowed& allowed) {
  return url::is_http_or_https(address) && origin_admitted(address.origin(), allowed);
}

bool may_ask_permissions(const url::Url& page, Allowed& allowed) {
  return url::is_http_or_https(page) && origin_admitted(page.origin(), allowed);
}

shell::NavigationDecision navigation_guard(const shell::AppHandle& app, const url::Url& target) {
  return judge_navigation(target, app.state<Allowed>(), app.builtin_origin());
}

}  // namespace velomir::app
