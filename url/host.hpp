// Pieces of the host parser: IP address forms and the domain checks. Internal to velomir_url
// (the public entry points are parse_host and domain_to_ascii in url.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velomir::url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// IPv4 parser: up to four dot-separated numbers in decimal, octal ("0" prefix) or hex ("0x");
// the last number fills the remaining bytes. nullopt on failure.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

// IPv6 parser for the text between the brackets. nullopt on failure.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);
// Without brackets; the first longest run of two or more zero pieces becomes "::".
std::string serialize_ipv6(const Ipv6Address& address);

// True when the last label (ignoring one trailing dot) is all digits or a 0x-number, which
// makes the host parser treat the whole domain as an IPv4 address.
bool ends_in_a_number(std::string_view domain);

bool is_forbidden_host_code_point(unsigned char c);
bool is_forbidden_domain_code_point(unsigned char c);

// UTS #46 ToASCII through ICU; nullopt when ICU records an error that the options count.
std::optional<std::string> uts46_to_ascii(std::string_view domain_utf8, bool be_strict);

}  // namespace velomir::url::detail
