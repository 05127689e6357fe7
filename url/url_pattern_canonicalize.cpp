#include "url/url_pattern_canonicalize.hpp"

#include <optional>

#include "url/url.hpp"
#include "url/url_pattern_text.hpp"

namespace velomir::url::pattern {
namespace {

// The record "https://dummy.invalid/" parses to, built directly: canonicalization runs
// for every piece of every pattern and every dictionary input.
Url dummy_url() {
  Url url;
  url.scheme = "https";
  url.host = "dummy.invalid";
  url.path = {""};
  return url;
}

Error invalid(const char* component, std::string_view value) {
  return pattern_error(std::string("invalid ") + component + " \"" + std::string(value) + "\"");
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // Not a state override: that would apply the protocol setter's restrictions.
  auto parsed = parse(std::string(value) + "://dummy.invalid/");
  if (!parsed) return invalid("protocol", value);
  return std::move(parsed.value().scheme);
}

Result<std::string> canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  set_username(url, value);
  return std::move(url.username);
}

Result<std::string> canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  set_password(url, value);
  return std::move(url.password);
}

Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  if (!basic_parse(value, url, StateOverride::kHostname)) return invalid("hostname", value);
  return url.host.value_or("");
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (const char c : value) {
    const char32_t code_point = static_cast<unsigned char>(c);
    if (!is_ascii_hex_digit(code_point) && c != '[' && c != ']' && c != ':') {
      return invalid("IPv6 hostname", value);
    }
    result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return result;
}

Result<std::string> canonicalize_port(std::string_view port_value,
                                      std::string_view protocol_value) {
  if (port_value.empty()) return std::string();
  Url url = dummy_url();
  // The scheme decides which port is the default one, and a default port reads as "".
  url.scheme = std::string(protocol_value);
  if (!basic_parse(port_value, url, StateOverride::kPort)) return invalid("port", port_value);
  if (!url.port) return std::string();
  return std::to_string(*url.port);
}

Result<std::string> canonicalize_port_without_protocol(std::string_view port_value) {
  return canonicalize_port(port_value, "");
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // The parser would turn a piece that does not start with "/" into an absolute path;
  // "/-" stands in front instead ("-" so that a leading "." is not taken for "/.") and
  // comes off again.
  const bool leading_slash = value.front() == '/';
  std::string modified = leading_slash ? std::string() : std::string("/-");
  modified += value;
  Url url = dummy_url();
  url.path.clear();
  if (!basic_parse(modified, url, StateOverride::kPathStart)) return invalid("pathname", value);
  std::string result = url.pathname();
  if (!leading_slash) result = result.size() >= 2 ? result.substr(2) : std::string();
  return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  url.path.clear();
  url.has_opaque_path = true;
  url.opaque_path.clear();
  if (!basic_parse(value, url, StateOverride::kOpaquePath)) return invalid("pathname", value);
  return url.pathname();
}

Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  url.query = std::string();
  if (!basic_parse(value, url, StateOverride::kQuery)) return invalid("search", value);
  return url.query.value_or("");
}

Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  url.fragment = std::string();
  if (!basic_parse(value, url, StateOverride::kFragment)) return invalid("hash", value);
  return url.fragment.value_or("");
}

}  // namespace velomir::url::pattern
