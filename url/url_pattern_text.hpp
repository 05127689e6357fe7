// Code point helpers shared by the URL Pattern tokenizer, parsers and regexp translator.
// Pattern algorithms count in code points, while the rest of the library keeps UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velomir::url::pattern {

// Decodes UTF-8; every ill-formed sequence reads as U+FFFD, as a USVString would.
std::u32string decode_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view code_points);

// First code point of text (U+FFFD when text is not UTF-8), or none for "".
bool first_code_point(std::string_view text, char32_t& code_point);
bool last_code_point(std::string_view text, char32_t& code_point);

// ECMAScript IdentifierStart / IdentifierPart, which decide what a ":name" may hold.
bool is_identifier_start(char32_t code_point);
bool is_identifier_part(char32_t code_point);

inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
inline bool is_ascii_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
inline bool is_ascii_alpha(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// Every failure of this library reads "Invalid URL pattern: <reason>".
inline Error pattern_error(std::string reason) {
  return fail("Invalid URL pattern: " + std::move(reason));
}

}  // namespace velomir::url::pattern
