// Tokenizer of URL Pattern strings. The strict policy serves component patterns; the
// lenient one serves the constructor string, where a ":" or "(" may be plain URL text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velomir::url::pattern {

enum class TokenType {
  kOpen,           // "{"
  kClose,          // "}"
  kRegexp,         // "(<regexp>)"; value is the regexp between the parentheses
  kName,           // ":<name>"; value is the name
  kChar,           // any other code point
  kEscapedChar,    // "\<c>"; value is c
  kOtherModifier,  // "?" or "+"
  kAsterisk,       // "*"
  kEnd,
  kInvalidChar,    // only under the lenient policy
};

enum class TokenizePolicy { kStrict, kLenient };

struct Token {
  TokenType type = TokenType::kInvalidChar;
  std::size_t index = 0;  // code point index of the token's first code point
  std::string value;      // UTF-8
};

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

}  // namespace velomir::url::pattern
