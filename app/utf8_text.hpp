// Checking, repairing and trimming UTF-8 text that comes from outside the process (an
// environment variable, a server's answer, a page's arguments).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velomir::app {

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms, nothing
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes `bytes` as UTF-8, replacing each maximal ill-formed subpart with U+FFFD, as
// the Unicode standard and the WHATWG Encoding Standard's UTF-8 decoder do: a truncated
// sequence becomes one replacement character, and the byte that broke it is decoded
// afresh.
std::string utf8_with_replacement(std::string_view bytes);

// The first `limit` code points of UTF-8 text; never splits a code point.
std::string first_code_points(std::string_view text, std::size_t limit);

// The text without control characters: C0 controls and DEL except tab, line feed and
// carriage return; C1 controls; and the bidirectional embeddings, overrides and isolates
// (U+202A..U+202E, U+2066..U+2069), which would let text show in another order than it
// is written. Ill-formed sequences are kept as they are.
std::string without_control_characters(std::string_view text);

}  // namespace velomir::app
