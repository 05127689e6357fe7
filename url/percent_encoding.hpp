// Percent-encoding and -decoding with the WHATWG URL percent-encode sets (UTF-8 only).
#pragma once

#include <string>
#include <string_view>

namespace velomir::url {

enum class PercentEncodeSet {
  kC0Control,     // C0 controls and everything above U+007E
  kFragment,      // C0 control set + space " < > `
  kQuery,         // C0 control set + space " # < >
  kSpecialQuery,  // query set + '
  kPath,          // query set + ? ^ ` { }
  kUserinfo,      // path set + / : ; = @ [ \ ] |
  kComponent,     // userinfo set + $ % & + ,
};

// True when the byte is percent-encoded by the set. Every byte of a non-ASCII code point is.
bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set);

// UTF-8 percent-encodes text (ill-formed UTF-8 is read as U+FFFD) and appends it to out.
void append_percent_encoded(std::string& out, std::string_view text, PercentEncodeSet set);
std::string percent_encode(std::string_view text, PercentEncodeSet set);

// Percent-decodes to bytes; a "%" not followed by two hex digits stays as it is. The result
// need not be UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace velomir::url
