// Properties every parsed URL must have; a violation aborts so that libFuzzer reports it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace velomir::url::fuzz {

[[noreturn]] inline void violated(const char* what, std::string_view detail) {
  std::fprintf(stderr, "URL property violated: %s: %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

inline void check_error(const Error& error) {
  if (error.message.rfind("Invalid URL: ", 0) != 0) violated("error text", error.message);
}

// Reads every component, and checks that the serialization is ASCII and that parsing it
// again gives the same serialization (the parser and serializer are idempotent).
inline void check_url(const Url& url) {
  const std::string href = url.href();
  for (const char c : href) {
    if (static_cast<unsigned char>(c) >= 0x80) violated("non-ASCII href", href);
  }
  const std::string parts = url.protocol() + url.username + url.password + url.host_and_port() +
                            url.hostname() + url.port_string() + url.pathname() + url.search() +
                            url.hash() + url.origin().serialize();
  if (parts.empty()) violated("no components", href);
  const auto again = parse(href);
  if (!again.ok()) violated("href does not parse again", href);
  if (again->href() != href) violated("href changes when parsed again", href);
}

}  // namespace velomir::url::fuzz
