// The built-in pages' origin, as every part of the shell and the app tests it.
#pragma once

#include <string>
#include <string_view>

#include "url/url.hpp"

namespace velomir::shell {

// Built-in pages are served under this scheme and host; a page is local to the
// permission registry only when its origin is exactly kBuiltinOrigin.
inline constexpr std::string_view kBuiltinScheme = "velomir";
inline constexpr std::string_view kBuiltinHost = "localhost";
inline constexpr std::string_view kBuiltinOrigin = "velomir://localhost";
static_assert(kBuiltinOrigin.substr(0, kBuiltinScheme.size()) == kBuiltinScheme &&
              kBuiltinOrigin.substr(kBuiltinScheme.size(), 3) == "://" &&
              kBuiltinOrigin.substr(kBuiltinScheme.size() + 3) == kBuiltinHost);

// True for an address of the built-in pages that `origin` serves (an engine's own
// origin for them): scheme, host and port exactly those of `origin`.
inline bool is_builtin_origin(const url::Url& target, std::string_view origin) {
  if (!target.host) return false;
  std::string serialized = target.scheme + "://" + *target.host;
  if (target.port) serialized += ":" + std::to_string(*target.port);
  return serialized == origin;
}

// True for an address of the built-in pages: scheme, host and (no) port exactly those
// of kBuiltinOrigin. The scheme is not special, so the URL library gives these addresses
// an opaque origin; the origin is compared from its parts instead, as a whole.
// "velomir.localhost" over http(s) is an ordinary loopback name here, where any local
// service may answer: never built-in.
inline bool is_builtin(const url::Url& target) {
  return target.scheme == kBuiltinScheme && target.host && *target.host == kBuiltinHost && !target.port;
}

// The address of a built-in file ("index.html"), as a window loads it.
inline std::string builtin_address(std::string_view path) {
  return std::string(kBuiltinOrigin) + "/" + std::string(path);
}

}  // namespace velomir::shell
