#include "shell/acl/call_site.hpp"

#include <vector>

#include "shell/acl/glob.hpp"
#include "url/url.hpp"

namespace velomir::shell::acl {
namespace {

bool any_glob_matches(const std::vector<std::string>& globs, std::string_view label) {
  for (const auto& glob : globs) {
    if (glob_match(glob, label)) return true;
  }
  return false;
}

bool context_matches(const Grant& grant, const CallSite& site) {
  if (grant.is_local()) return site.local;
  return !site.local && site.address && grant.remote->pattern.matches(*site.address);
}

}  // namespace

CallSite make_call_site(std::string_view window_label, std::string_view webview_label,
                        std::string_view origin, std::string_view builtin_origin) {
  CallSite site{window_label, webview_label, origin == builtin_origin, std::nullopt};
  if (site.local) return site;
  // The Origin header carries no path; the patterns describe whole addresses, so the
  // origin stands for the root of its site. Re-serializing it also means a pattern is
  // only ever compared with a canonical origin, never with whatever text arrived.
  auto parsed = url::parse(origin);
  if (!parsed) return site;
  url::Origin tuple = parsed->origin();
  if (tuple.is_opaque()) return site;
  site.address = tuple.serialize() + "/";
  return site;
}

bool covers(const Grant& grant, const CallSite& site) {
  if (!context_matches(grant, site)) return false;
  return any_glob_matches(grant.webviews, site.webview_label) ||
         any_glob_matches(grant.windows, site.window_label);
}

}  // namespace velomir::shell::acl
