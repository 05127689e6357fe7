// The host parser: bracketed IPv6, opaque hosts of non-special URLs, and domains (which
// may turn out to be IPv4 addresses once converted to ASCII).
#include "url/host.hpp"

#include "url/percent_encoding.hpp"
#include "url/url.hpp"
#include "url/url_utf8.hpp"

namespace velomir::url {
namespace detail {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

}  // namespace detail

namespace {

Error invalid(const char* reason) { return fail(std::string("Invalid URL: ") + reason); }

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Result<std::string> parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (detail::is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return invalid("forbidden code point in host");
    }
  }
  return percent_encode(input, PercentEncodeSet::kC0Control);
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  if (be_strict) {
    auto strict = detail::uts46_to_ascii(domain, true);
    if (!strict) return invalid("domain does not convert to ASCII");
    return std::move(*strict);
  }
  // ASCII input is only lowercased, whatever ToASCII would say about it: real sites use
  // labels such as "xn--8i7caa" that ToASCII rejects.
  std::string result;
  if (detail::is_ascii(domain)) {
    result = ascii_lowercase(domain);
  } else {
    auto converted = detail::uts46_to_ascii(domain, false);
    if (!converted) return invalid("domain does not convert to ASCII");
    result = std::move(*converted);
  }
  if (result.empty()) return invalid("empty domain");
  for (const char c : result) {
    if (detail::is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return invalid("forbidden code point in domain");
    }
  }
  return result;
}

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return invalid("unclosed IPv6 address");
    const auto address = detail::parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return invalid("invalid IPv6 address");
    return "[" + detail::serialize_ipv6(*address) + "]";
  }
  if (is_opaque) return parse_opaque_host(detail::to_valid_utf8(input));
  if (input.empty()) return invalid("empty host");

  // Percent-decoded bytes are read as UTF-8 with U+FFFD for ill-formed sequences, which
  // the domain conversion then rejects.
  const std::string domain = input.find('%') == std::string_view::npos
                                 ? std::string(input)  // the parser's input is valid UTF-8
                                 : detail::to_valid_utf8(percent_decode(input));
  auto ascii_domain = domain_to_ascii(domain, false);
  if (!ascii_domain) return ascii_domain.error();
  if (detail::ends_in_a_number(*ascii_domain)) {
    const auto ipv4 = detail::parse_ipv4(*ascii_domain);
    if (!ipv4) return invalid("invalid IPv4 address");
    return detail::serialize_ipv4(*ipv4);
  }
  return std::move(*ascii_domain);
}

}  // namespace velomir::url
