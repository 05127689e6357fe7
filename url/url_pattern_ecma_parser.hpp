// The ECMAScript regexp grammar behind EcmaRegexTranslator, private to the library. Its
// definitions are split over url_pattern_ecma_regex.cpp (terms, groups, escapes) and
// url_pattern_ecma_class.cpp (character classes with the "v" flag's set operations).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "url/url_pattern_ecma_regex.hpp"
#include "url/url_pattern_text.hpp"

namespace velomir::url::pattern::ecma {

inline constexpr char32_t kEnd = 0xFFFFFFFF;
// Deep nesting is legal ECMAScript but would only exhaust the stack here and in PCRE2.
inline constexpr int kMaxNesting = 100;
inline constexpr std::string_view kAnyCodePoint = "(?s:.)";
inline constexpr std::string_view kNothing = "(?:(?!))";

inline bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

inline int hex_value(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return -1;
}

// A class's single code points as a PCRE2 class body while it is a plain union; once set
// operations or negated members make that impossible, a matcher of one code point.
struct ClassSet {
  bool simple = true;
  std::string body;
  std::string matcher;
  std::vector<std::u32string> strings;  // \q{...} members that are not one code point
};

void append_class_range(std::string& body, char32_t low, char32_t high);
void append_class_char(std::string& body, char32_t c);
// One code point of the set, as a single PCRE2 item.
std::string single_matcher(const ClassSet& set);
// The whole set, strings included, as a single PCRE2 item.
std::string set_matcher(const ClassSet& set);
void union_into(ClassSet& set, ClassSet&& other);

struct Flags {
  bool multiline = false;
  bool dot_all = false;
};

// Recursive descent over one Disjunction, writing PCRE2 to out as it goes.
class Parser {
 public:
  Parser(EcmaRegexTranslator& owner, std::u32string source, std::string& out)
      : owner_(owner), source_(std::move(source)), out_(out) {}

  Result<void> run();

 private:
  bool at_end() const { return pos_ >= source_.size(); }
  char32_t peek(std::size_t ahead = 0) const {
    return pos_ + ahead < source_.size() ? source_[pos_ + ahead] : kEnd;
  }
  bool eat(char32_t c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  static Error error(const std::string& reason) {
    return pattern_error("invalid regular expression: " + reason);
  }
  static bool is_class_escape_letter(char32_t c) {
    return c == U'd' || c == U'D' || c == U's' || c == U'S' || c == U'w' || c == U'W' ||
           c == U'p' || c == U'P';
  }
  bool at_operator(char32_t op) const { return peek() == op && peek(1) == op; }

  Result<void> disjunction();
  Result<void> alternative();
  Result<void> term();
  Result<void> atom();
  Result<void> quantifier();
  // Reads ASCII digits, saturating; false when there are none.
  bool decimal(unsigned long& value);
  Result<void> group();
  // "(?ims-ims:" changes flags for the group only.
  Result<void> modifier_group();
  Result<void> group_rest(const std::string& open, Flags inner);
  // RegExpIdentifierName followed by ">", after the "<".
  Result<std::u32string> group_name();
  Result<void> atom_escape();
  // \d \D \s \S \w \W \p{..} \P{..}, with pos_ on the letter.
  Result<ClassSet> class_escape();
  // CharacterEscape, with pos_ after the "\".
  Result<char32_t> character_escape();
  // After "\u": "{hex}" or four hex digits, joining an escaped surrogate pair.
  Result<char32_t> unicode_escape();
  bool four_hex(std::size_t ahead, char32_t& value) const;
  // A class under the "v" flag, after its "[".
  Result<ClassSet> character_class();
  Result<ClassSet> class_contents();
  Result<ClassSet> class_operand(bool allow_range, bool* is_range);
  // \q{abc|d|}, after the "{".
  Result<ClassSet> class_strings();
  Result<char32_t> class_set_character();

  EcmaRegexTranslator& owner_;
  std::u32string source_;
  std::string& out_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  Flags flags_;
};

}  // namespace velomir::url::pattern::ecma
