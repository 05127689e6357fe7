// Checking and repairing UTF-8 text that comes from outside the process (an environment
// variable, a server's answer).
#pragma once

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

}  // namespace velomir::app
