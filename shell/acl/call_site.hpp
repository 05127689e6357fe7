// Where a command call comes from, and whether a grant covers that place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/acl/grant.hpp"

namespace velomir::shell::acl {

struct CallSite {
  std::string_view window_label;
  std::string_view webview_label;
  bool local = false;
  // For a remote caller whose origin is a tuple origin: its serialization followed by
  // "/", the address that remote URL patterns are matched against. nullopt for a local
  // caller and for an origin that is "null" or does not parse, which no pattern covers.
  std::optional<std::string> address;
};

// `origin` is the calling document's Origin header as the engine sent it. Only the exact
// built-in origin is local: a look-alike such as the built-in origin with a longer host
// is an ordinary remote origin.
CallSite make_call_site(std::string_view window_label, std::string_view webview_label,
                        std::string_view origin, std::string_view builtin_origin);

// The grant's context matches the caller, and the web-view label matches one of its
// web-view globs or the window label one of its window globs.
bool covers(const Grant& grant, const CallSite& site);

}  // namespace velomir::shell::acl
