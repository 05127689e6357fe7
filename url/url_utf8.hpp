// UTF-8 helpers of the URL parser. Input reaches the parser as bytes; every algorithm
// downstream assumes well-formed UTF-8, so ill-formed input is repaired once at the door.
#pragma once

#include <string>
#include <string_view>

namespace velomir::url::detail {

bool is_ascii(std::string_view text);

// True when text is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Decodes text the way a browser's UTF-8 decoder does and re-encodes it: every maximal
// ill-formed subsequence becomes U+FFFD. A byte-order mark is kept (no BOM sniffing).
std::string to_valid_utf8(std::string_view text);

}  // namespace velomir::url::detail
