/*
 * Walks byte strings as UTF-8 to check, repair, filter and cut them. The validity check, the
 * repair and the control-character filter step through the text with sequence_length, moving on by
 * its result or, where ill-formed bytes don't end the walk, by *consumed. first_code_points
 * bypasses it and looks only at continuation bits, so its cuts are right only for well-formed
 * input. No state is kept between calls.
 */
#include "url/url_utf8.hpp"

#include <cstddef>

namespace velomir::url {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at text[i], or 0 when the bytes there are
// ill-formed. On 0, *consumed tells how many bytes form the maximal ill-formed prefix
// (the bytes one U+FFFD stands for), following the WHATWG decoder's bounds.
std::size_t sequence_length(std::string_view text, std::size_t i, std::size_t* consumed) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  *consumed = 1;
  if (lead < 0x80) return 1;
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    // With E0, a second byte below A0 would spell a value under U+0800, which fits in two bytes.
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;  // no UTF-16 surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;  // nothing past U+10FFFF
  } else {
    // Stray continuation bytes, C0, C1 and F5 to FF can't start a sequence; *consumed is still 1,
    // so callers move on.
    return 0;
  }
  for (std::size_t seen = 1; seen <= needed; ++seen) {
    if (i + seen >= text.size()) {
      *consumed = seen;
      return 0;
    }
    const unsigned char b = byte(i + seen);
    // The breaking byte is left out of *consumed: E2 82 C3 fails at seen = 2, so two bytes are
    // consumed and C3 is read next as a lead.
    if (b < lower || b > upper) {
      *consumed = seen;
      return 0;
    }
    // Only the second byte has narrowed bounds. Without this reset, F0 90 80 80 would fail at its
    // third byte.
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

// The scalar value of a well-formed sequence.
char32_t decode(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  // The mask drops the length bits of the lead: for E2 82 AC it is 0F, leaving 2, and the loop
  // goes on to 82 and then 20AC.
  char32_t value = lead & (0xFF >> (sequence.size() + 1));
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  }
  return value;
}

bool is_control(char32_t c) {
  if (c == U'\t' || c == U'\n' || c == U'\r') return false;
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string first_code_points(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A code point starts at every byte that is not a continuation byte (10xxxxxx).
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == limit) return std::string(text.substr(0, i));
      ++count;
    }
  }
  return std::string(text);
}

std::string without_control_characters(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t consumed = 0;
    const std::size_t length = sequence_length(text, at, &consumed);
    const std::string_view bytes = text.substr(at, length ? length : consumed);
    // The length test must come first, because decode expects a well-formed sequence.
    if (length == 0 || !is_control(decode(bytes))) kept.append(bytes);
    at += bytes.size();
  }
  return kept;
}

bool detail::is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t consumed = 0;
    const std::size_t length = sequence_length(text, i, &consumed);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  // A lone bad byte grows to three, so the spare 8 bytes cover four of them before the string may
  // reallocate.
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t consumed = 0;
    const std::size_t length = sequence_length(text, i, &consumed);
    if (length == 0) {
      out += kReplacement;
      i += consumed;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace velomir::url
