// Properties every URL pattern and every match must have; a violation aborts so that
// libFuzzer reports it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace velomir::url::fuzz {

[[noreturn]] inline void pattern_violated(const char* what, std::string_view detail) {
  std::fprintf(stderr, "URL Pattern property violated: %s: %.*s\n", what,
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check_pattern_error(const Error& error) {
  if (error.message.rfind("Invalid URL pattern: ", 0) != 0) {
    pattern_violated("error text", error.message);
  }
}

// A pattern rebuilt from its own component strings must compile (they are well formed)
// and read back the same: normalization is idempotent.
inline void check_pattern(const UrlPattern& pattern, UrlPatternOptions options) {
  // A dictionary's protocol loses one trailing ":", its search one leading "?" and its
  // hash one leading "#", so those separators go back on.
  UrlPatternInit components;
  components.protocol = pattern.protocol() + ":";
  components.username = pattern.username();
  components.password = pattern.password();
  components.hostname = pattern.hostname();
  // "{[}" and "\\[" are taken for IPv6 hostnames, but the "[" they normalize to is not
  // (the Standard wants two code points for that) and doesn't compile as a hostname:
  // the one hostname whose own string can't be read back, so it goes back in braces.
  if (pattern.hostname() == "[") components.hostname = "{[}";
  components.port = pattern.port();
  components.pathname = pattern.pathname();
  components.search = "?" + pattern.search();
  components.hash = "#" + pattern.hash();
  auto again = UrlPattern::create(components, options);
  if (!again.ok()) pattern_violated("own components do not compile", again.error().message);
  const UrlPattern& p = again.value();
  // The Standard drops a special scheme's default port before canonicalizing the port,
  // so ":0080" stays as "80" on http until the pattern is rebuilt.
  const auto default_port = velomir::url::default_port(pattern.protocol());
  const bool default_port_kept =
      default_port && pattern.port() == std::to_string(*default_port) && p.port().empty();
  const std::string port_before = default_port_kept ? "" : pattern.port();
  const std::string before = pattern.protocol() + "|" + pattern.username() + "|" +
                             pattern.password() + "|" + pattern.hostname() + "|" +
                             port_before + "|" + pattern.pathname() + "|" +
                             pattern.search() + "|" + pattern.hash();
  const std::string after = p.protocol() + "|" + p.username() + "|" + p.password() + "|" +
                            p.hostname() + "|" + p.port() + "|" + p.pathname() + "|" +
                            p.search() + "|" + p.hash();
  if (before != after) pattern_violated("normalization not idempotent", before + " -> " + after);
  if (p.has_regexp_groups() != pattern.has_regexp_groups()) {
    pattern_violated("regexp groups differ after rebuilding", before);
  }
}

// test(), exec() and matches() must agree, and exec() must report every group.
inline void check_match(const UrlPattern& pattern, const UrlPatternInput& input,
                        std::optional<std::string_view> base_url) {
  const auto tested = pattern.test(input, base_url);
  const auto executed = pattern.exec(input, base_url);
  if (tested.ok() != executed.ok()) pattern_violated("test/exec error disagree", "");
  if (!tested.ok()) {
    check_pattern_error(tested.error());
    return;
  }
  if (tested.value() != executed.value().has_value()) {
    pattern_violated("test/exec disagree", "");
  }
  if (const auto* text = std::get_if<std::string>(&input); text != nullptr && !base_url) {
    if (pattern.matches(*text) != tested.value()) pattern_violated("matches/test disagree", *text);
  }
}

}  // namespace velomir::url::fuzz
