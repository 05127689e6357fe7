#include "shell/page_text.hpp"

#include <cstdint>

namespace velomir::shell {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopDirectionalIsolate = "\u2069";

struct Decoded {
  char32_t code_point;
  std::size_t length;  // bytes taken; an ill-formed part is taken whole, as one U+FFFD
};

// The well-formed UTF-8 sequences of the Unicode Standard (table 3-7): the second byte's
// range depends on the first, which rules out overlong forms, surrogates and anything
// above U+10FFFF.
Decoded decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacement, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return {kReplacement, i};
    const std::uint8_t next = byte(i);
    if (next < low || next > high) return {kReplacement, i};
    value = (value << 6) | (next & 0x3F);
    low = 0x80, high = 0xBF;
  }
  return {value, length};
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Breaks a paragraph or a segment (bidi classes B and S), or a line: each would end the
// isolate or split the one line a title has.
bool is_separator(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

bool is_dropped(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||  // C0, DEL and C1 controls
         (c >= 0x202A && c <= 0x202E) ||          // embeddings, overrides, their pop
         (c >= 0x2066 && c <= 0x2069) ||          // isolates: a stray pop would end ours
         (c >= 0x206A && c <= 0x206F) ||          // deprecated shaping and swapping controls
         (c >= 0xFFF9 && c <= 0xFFFB);            // interlinear annotation
}

}  // namespace

std::string isolate_page_text(std::string_view utf8) {
  std::string kept;
  kept.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Decoded next = decode(utf8, at);
    at += next.length;
    if (is_separator(next.code_point)) {
      kept += ' ';
    } else if (!is_dropped(next.code_point)) {
      append_utf8(kept, next.code_point);
    }
  }
  if (kept.empty()) return kept;
  std::string isolated;
  isolated.reserve(kept.size() + kFirstStrongIsolate.size() + kPopDirectionalIsolate.size());
  isolated.append(kFirstStrongIsolate).append(kept).append(kPopDirectionalIsolate);
  return isolated;
}

}  // namespace velomir::shell
