// UTF-8 checks and repair, for the URL parser and for every other place that takes text
// from outside the process (an environment variable, a server's answer). Input arrives
// as bytes; everything downstream assumes well-formed UTF-8, so ill-formed input is
// repaired once at the door.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velomir::url {

// True when text is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Decodes text the way a browser's UTF-8 decoder does (the Unicode standard's and the
// WHATWG Encoding Standard's) and re-encodes it: every maximal ill-formed subsequence
// becomes one U+FFFD, and the byte that broke a sequence is decoded afresh. A
// byte-order mark is kept (no BOM sniffing).
std::string to_valid_utf8(std::string_view text);

// The first `limit` code points of UTF-8 text; never splits a code point.
std::string first_code_points(std::string_view text, std::size_t limit);

// The text without control characters: C0 controls and DEL except tab, line feed and
// carriage return; C1 controls; and the bidirectional embeddings, overrides and isolates
// (U+202A..U+202E, U+2066..U+2069), which would let text show in another order than it
// is written. Ill-formed sequences are kept as they are.
std::string without_control_characters(std::string_view text);

namespace detail {

bool is_ascii(std::string_view text);
using url::is_valid_utf8;
using url::to_valid_utf8;

}  // namespace detail
}  // namespace velomir::url
