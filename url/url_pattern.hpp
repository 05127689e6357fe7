// WHATWG URL Pattern Standard: construction, test and exec.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace velomir::url {

struct UrlPatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search,
      hash, base_url;
};

struct UrlPatternOptions {
  bool ignore_case = false;
};

// Either a URL string or a dictionary of components.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

struct UrlPatternComponentResult {
  std::string input;
  // Named and numbered groups in pattern order; nullopt for an unmatched optional group.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
  std::vector<UrlPatternInput> inputs;
  UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search,
      hash;
};

class UrlPattern {
 public:
  // Errors read "Invalid URL pattern: <reason>" (the Standard's TypeError).
  static Result<UrlPattern> create(std::string_view pattern,
                                   std::optional<std::string_view> base_url = std::nullopt,
                                   UrlPatternOptions options = {});
  static Result<UrlPattern> create(const UrlPatternInit& init, UrlPatternOptions options = {});
  // Either form, as the Standard's "create" takes it; a base URL with a dictionary is an
  // error. (Not an overload of create: create("literal") would become ambiguous.)
  static Result<UrlPattern> create_from_input(const UrlPatternInput& input,
                                              std::optional<std::string_view> base_url,
                                              UrlPatternOptions options = {});

  // test/exec: an error only where the Standard throws (a base URL given with a dictionary).
  Result<bool> test(const UrlPatternInput& input,
                    std::optional<std::string_view> base_url = std::nullopt) const;
  Result<std::optional<UrlPatternResult>> exec(
      const UrlPatternInput& input, std::optional<std::string_view> base_url = std::nullopt) const;

  // Convenience for callers that match a whole URL string.
  bool matches(std::string_view url) const;

  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;
  bool has_regexp_groups() const;

  // Implementation detail, public so that the value stays copyable without a pimpl dance.
  struct Component;
  struct Components;
  std::shared_ptr<const Components> components_;
};

// Escapes every character that has a meaning in pattern syntax ("+*?:{}()\\"), so that
// `text` matches only itself when written into a pattern: the Standard's "escape a
// pattern string". Use it to build a pattern from a URL's parts.
std::string escape_pattern_string(std::string_view text);

}  // namespace velomir::url
