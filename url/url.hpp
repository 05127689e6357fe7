// WHATWG URL Standard: parsing, serialization, component getters and origins.
// Public header of the velomir_url library (no dependency on the rest of the project).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velomir::url {

// An origin is a tuple (scheme, host, port) or opaque. Two opaque origins are never
// the same origin; compare with same_origin(), never through the text "null".
class Origin {
 public:
  static Origin opaque() { return Origin{}; }
  static Origin tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port);

  bool is_opaque() const { return opaque_; }
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }  // serialized host
  std::optional<std::uint16_t> port() const { return port_; }

  // ASCII serialization: "null" for an opaque origin, else scheme "://" host [":" port].
  std::string serialize() const;
  bool same_origin(const Origin& other) const;

 private:
  bool opaque_ = true;
  std::string scheme_;
  std::string host_;
  std::optional<std::uint16_t> port_;
};

// A URL record. host holds the serialized host (domain, "1.2.3.4", "[::1]", opaque host
// or "" for the empty host); nullopt is a null host.
struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  bool has_opaque_path = false;
  std::string opaque_path;         // when has_opaque_path
  std::vector<std::string> path;   // otherwise
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  std::string href() const;        // the URL serializer
  Origin origin() const;
  bool is_special() const;

  // Getters of the URL API (protocol includes ":", search "?…" or "", hash "#…" or "").
  std::string protocol() const;
  std::string host_and_port() const;  // the "host" getter
  std::string hostname() const;
  std::string port_string() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;
};

// Basic URL parser states that may be used as a state override.
enum class StateOverride {
  kNone,
  kSchemeStart,
  kScheme,
  kHost,
  kHostname,
  kPort,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// parse(input, base): the API URL parser. Errors read "Invalid URL: <reason>".
Result<Url> parse(std::string_view input, const Url* base = nullptr);
Result<Url> parse(std::string_view input, std::string_view base);

// The basic URL parser with a state override, run on an existing record (as the URL
// setters and URL Pattern canonicalization need). As in the Standard, the input is not
// trimmed (tabs and newlines are still removed), some overrides stop early without an error
// (a scheme change between special and non-special leaves the record alone), and on an
// error the record may already be partly changed (the host is set before a bad port is
// seen). kQuery, kFragment and kOpaquePath first make a null query, a null fragment or a
// list path ready. kNone parses input as an absolute URL into url.
Result<void> basic_parse(std::string_view input, Url& url, StateOverride state_override);

// Setters that the URL Pattern canonicalization uses: "set the username/password" percent-
// encodes value with the userinfo set, without the URL API's check that the URL can have
// credentials.
void set_username(Url& url, std::string_view value);
void set_password(Url& url, std::string_view value);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Host parsing (domain to ASCII with UTS #46 through ICU, IPv4, IPv6, opaque host).
// Returns the serialized host. is_opaque is true for the hosts of non-special URLs.
Result<std::string> parse_host(std::string_view input, bool is_opaque);
// The domain parser: UTS #46 ToASCII with CheckBidi, CheckJoiners and nontransitional
// processing; be_strict adds CheckHyphens, STD3 rules and DNS length limits. Without
// be_strict an ASCII domain is only lowercased (then checked for forbidden code points).
Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict);

}  // namespace velomir::url
