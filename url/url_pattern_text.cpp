#include "url/url_pattern_text.hpp"

#include <unicode/uchar.h>

namespace velomir::url::pattern {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one sequence at text[i]; advances i past it (a maximal ill-formed subpart reads
// as one U+FFFD, the way the Encoding Standard's UTF-8 decoder does).
char32_t decode_one(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return kReplacement;
  }
  for (std::size_t seen = 0; seen < needed; ++seen) {
    if (i >= text.size()) return kReplacement;
    const unsigned char b = byte(i);
    if (b < lower || b > upper) return kReplacement;
    value = (value << 6) | (b & 0x3F);
    lower = 0x80;
    upper = 0xBF;
    ++i;
  }
  return value;
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) out.push_back(decode_one(text, i));
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    append_utf8(out, kReplacement);
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (const char32_t c : code_points) append_utf8(out, c);
  return out;
}

bool first_code_point(std::string_view text, char32_t& code_point) {
  if (text.empty()) return false;
  std::size_t i = 0;
  code_point = decode_one(text, i);
  return true;
}

bool last_code_point(std::string_view text, char32_t& code_point) {
  if (text.empty()) return false;
  // Step back over continuation bytes to the start of the last sequence.
  std::size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 &&
         (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t i = start;
  code_point = decode_one(text, i);
  if (i != text.size()) code_point = kReplacement;
  return true;
}

bool is_identifier_start(char32_t c) {
  if (c == U'$' || c == U'_') return true;
  if (c < 0x80) return is_ascii_alpha(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START) != 0;
}

bool is_identifier_part(char32_t c) {
  if (c == U'$' || c == U'_' || c == 0x200C || c == 0x200D) return true;
  if (c < 0x80) return is_ascii_alpha(c) || is_ascii_digit(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE) != 0;
}

}  // namespace velomir::url::pattern
