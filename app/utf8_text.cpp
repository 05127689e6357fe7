#include "app/utf8_text.hpp"

#include <cstddef>

namespace velomir::app {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

struct Sequence {
  std::size_t length;  // bytes consumed: the whole character, or the ill-formed subpart
  bool well_formed;
};

// Reads the sequence that starts at `at`. The allowed range of the second byte depends
// on the lead byte; this is what rules out overlong forms, surrogates and values above
// U+10FFFF without decoding the scalar value.
Sequence read_sequence(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {1, true};

  std::size_t continuation_bytes = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation_bytes = 1;
  } else if (lead == 0xE0) {
    continuation_bytes = 2;
    lower = 0xA0;
  } else if (lead == 0xED) {
    continuation_bytes = 2;
    upper = 0x9F;
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    continuation_bytes = 2;
  } else if (lead == 0xF0) {
    continuation_bytes = 3;
    lower = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    continuation_bytes = 3;
  } else if (lead == 0xF4) {
    continuation_bytes = 3;
    upper = 0x8F;
  } else {
    return {1, false};  // a stray continuation byte, C0, C1 or F5..FF
  }

  std::size_t length = 1;
  while (length <= continuation_bytes) {
    if (at + length >= bytes.size()) return {length, false};
    const auto next = static_cast<unsigned char>(bytes[at + length]);
    if (next < lower || next > upper) return {length, false};
    lower = 0x80;
    upper = 0xBF;
    ++length;
  }
  return {length, true};
}

// The scalar value of a well-formed sequence.
char32_t decode(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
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
    const Sequence sequence = read_sequence(text, at);
    const std::string_view bytes = text.substr(at, sequence.length);
    if (!sequence.well_formed || !is_control(decode(bytes))) kept.append(bytes);
    at += sequence.length;
  }
  return kept;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Sequence sequence = read_sequence(bytes, at);
    if (!sequence.well_formed) return false;
    at += sequence.length;
  }
  return true;
}

std::string utf8_with_replacement(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Sequence sequence = read_sequence(bytes, at);
    if (sequence.well_formed) {
      text.append(bytes.substr(at, sequence.length));
    } else {
      text.append(kReplacementCharacter);
    }
    at += sequence.length;
  }
  return text;
}

}  // namespace velomir::app
