#include <algorithm>
#include <utility>

#include "url/url_pattern_ecma_parser.hpp"
#include "url/url_pattern_ecma_property.hpp"

namespace velomir::url::pattern::ecma {
namespace {

// ECMAScript's \s: WhiteSpace and LineTerminator; \S is written as the complement's
// ranges so that it can sit inside a class body.
constexpr std::string_view kSpaceBody =
    "\\x{9}-\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}\\x{FEFF}";
constexpr std::string_view kNonSpaceBody =
    "\\x{0}-\\x{8}\\x{E}-\\x{1F}\\x{21}-\\x{9F}\\x{A1}-\\x{167F}\\x{1681}-\\x{1FFF}"
    "\\x{200B}-\\x{2027}\\x{202A}-\\x{202E}\\x{2030}-\\x{205E}\\x{2060}-\\x{2FFF}"
    "\\x{3001}-\\x{D7FF}\\x{E000}-\\x{FEFE}\\x{FF00}-\\x{10FFFF}";

bool is_class_set_syntax_character(char32_t c) {
  return c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'{' || c == U'}' ||
         c == U'/' || c == U'-' || c == U'\\' || c == U'|';
}

bool is_class_set_reserved_punctuator(char32_t c) {
  return c == U'&' || c == U'-' || c == U'!' || c == U'#' || c == U'%' || c == U',' ||
         c == U':' || c == U';' || c == U'<' || c == U'=' || c == U'>' || c == U'@' ||
         c == U'`' || c == U'~';
}

bool is_class_set_double_punctuator_char(char32_t c) {
  return c == U'&' || c == U'!' || c == U'#' || c == U'$' || c == U'%' || c == U'*' ||
         c == U'+' || c == U',' || c == U'.' || c == U':' || c == U';' || c == U'<' ||
         c == U'=' || c == U'>' || c == U'?' || c == U'@' || c == U'^' || c == U'`' ||
         c == U'~';
}

}  // namespace

void append_class_range(std::string& body, char32_t low, char32_t high) {
  // UTF-8 subjects never hold surrogates, so they are left out of every range.
  const auto emit = [&](char32_t from, char32_t to) {
    append_pcre2_literal(body, from);
    if (to != from) {
      body += '-';
      append_pcre2_literal(body, to);
    }
  };
  if (low < 0xD800) emit(low, std::min<char32_t>(high, 0xD7FF));
  if (high > 0xDFFF) emit(std::max<char32_t>(low, 0xE000), high);
}

void append_class_char(std::string& body, char32_t c) { append_class_range(body, c, c); }

std::string single_matcher(const ClassSet& set) {
  if (!set.simple) return set.matcher;
  if (set.body.empty()) return std::string(kNothing);
  return "[" + set.body + "]";
}

namespace {

bool has_singles(const ClassSet& set) { return !set.simple || !set.body.empty(); }

}  // namespace

std::string set_matcher(const ClassSet& set) {
  if (set.strings.empty()) return single_matcher(set);
  std::vector<std::u32string> strings = set.strings;
  // ECMAScript tries the longest strings first and the empty string last.
  std::stable_sort(strings.begin(), strings.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  std::vector<std::string> alternatives;
  bool has_empty = false;
  for (const std::u32string& string : strings) {
    if (string.empty()) {
      has_empty = true;
      continue;
    }
    if (std::any_of(string.begin(), string.end(), is_surrogate)) continue;
    std::string literal;
    for (const char32_t c : string) append_pcre2_literal(literal, c);
    alternatives.push_back(std::move(literal));
  }
  if (has_singles(set)) alternatives.push_back(single_matcher(set));
  if (has_empty) alternatives.emplace_back();
  if (alternatives.empty()) return std::string(kNothing);
  std::string out = "(?:";
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    if (i > 0) out += '|';
    out += alternatives[i];
  }
  out += ')';
  return out;
}

void union_into(ClassSet& set, ClassSet&& other) {
  for (auto& string : other.strings) set.strings.push_back(std::move(string));
  if (set.simple && other.simple) {
    set.body += other.body;
    return;
  }
  set.matcher = "(?:" + single_matcher(set) + "|" + single_matcher(other) + ")";
  set.simple = false;
  set.body.clear();
}

// \d \D \s \S \w \W \p{..} \P{..}, with pos_ on the letter.
Result<ClassSet> Parser::class_escape() {
  const char32_t c = peek();
  ++pos_;
  ClassSet set;
  switch (c) {
    case U'd':
      set.body = "0-9";
      return set;
    case U'D':
      set.body = "\\x{0}-\\x{2F}\\x{3A}-\\x{10FFFF}";
      return set;
    case U's':
      set.body = kSpaceBody;
      return set;
    case U'S':
      set.body = kNonSpaceBody;
      return set;
    case U'w':
      set.body = "0-9A-Z_a-z";
      return set;
    case U'W':
      set.body = "\\W";  // PCRE2's \W without UCP is ECMAScript's: not [0-9A-Za-z_]
      return set;
    default:
      break;
  }
  const bool negated = c == U'P';
  if (!eat(U'{')) return error("invalid property name");
  std::string expression;
  while (peek() != U'}') {
    const char32_t p = peek();
    const bool ok = is_ascii_alpha(p) || is_ascii_digit(p) || p == U'_' || p == U'=';
    if (!ok || expression.size() > 64) return error("invalid property name");
    expression.push_back(static_cast<char>(p));
    ++pos_;
  }
  ++pos_;  // "}"
  auto body = pcre2_property_class_body(expression, negated);
  if (!body) return error("invalid property name \"" + expression + "\"");
  set.body = std::move(*body);
  return set;
}

// A class under the "v" flag, after its "[".
Result<ClassSet> Parser::character_class() {
  if (++depth_ > kMaxNesting) return error("classes nested too deeply");
  const bool negated = eat(U'^');
  auto contents = class_contents();
  if (!contents) return contents;
  if (!eat(U']')) return error("unterminated character class");
  --depth_;
  ClassSet set = std::move(contents.value());
  if (!negated) return set;
  if (!set.strings.empty()) return error("a negated class may not contain strings");
  ClassSet complement;
  complement.simple = false;
  if (set.simple) {
    complement.matcher = set.body.empty() ? std::string(kAnyCodePoint) : "[^" + set.body + "]";
  } else {
    complement.matcher = "(?:(?!" + set.matcher + ")" + std::string(kAnyCodePoint) + ")";
  }
  return complement;
}

Result<ClassSet> Parser::class_contents() {
  ClassSet set;
  if (peek() == U']') return set;
  bool first_is_range = false;
  auto first = class_operand(true, &first_is_range);
  if (!first) return first;
  if (at_operator(U'&') || at_operator(U'-')) {
    // Intersection or subtraction: each further operand is a lookaround on the code
    // point the first operand consumes.
    const char32_t op = peek();
    if (first_is_range) return error("a range may not be a class set operand");
    std::string checks;
    while (at_operator(op)) {
      pos_ += 2;
      if (op == U'&' && peek() == U'&') return error("invalid class set operator");
      auto operand = class_operand(false, nullptr);
      if (!operand) return operand;
      if (!operand.value().strings.empty()) {
        return error("class set operations on strings are not supported");
      }
      checks += (op == U'&' ? "(?=" : "(?!") + single_matcher(operand.value()) + ")";
    }
    if (peek() != U']') return error("class set operators may not be mixed");
    if (!first.value().strings.empty()) {
      return error("class set operations on strings are not supported");
    }
    set.simple = false;
    set.matcher = "(?:" + checks + single_matcher(first.value()) + ")";
    return set;
  }
  set = std::move(first.value());
  while (peek() != U']') {
    if (at_end()) return error("unterminated character class");
    if (at_operator(U'&') || at_operator(U'-')) {
      return error("class set operators may not be mixed with a union");
    }
    auto next = class_operand(true, nullptr);
    if (!next) return next;
    union_into(set, std::move(next.value()));
  }
  return set;
}

Result<ClassSet> Parser::class_operand(bool allow_range, bool* is_range) {
  if (eat(U'[')) return character_class();
  if (peek() == U'\\' && is_class_escape_letter(peek(1))) {
    ++pos_;
    return class_escape();
  }
  if (peek() == U'\\' && peek(1) == U'q' && peek(2) == U'{') {
    pos_ += 3;
    return class_strings();
  }
  auto low = class_set_character();
  if (!low) return low.error();
  ClassSet set;
  if (allow_range && peek() == U'-' && peek(1) != U'-') {
    ++pos_;
    auto high = class_set_character();
    if (!high) return high.error();
    if (high.value() < low.value()) return error("range out of order in character class");
    append_class_range(set.body, low.value(), high.value());
    if (is_range != nullptr) *is_range = true;
    return set;
  }
  append_class_char(set.body, low.value());
  return set;
}

// \q{abc|d|}, after the "{".
Result<ClassSet> Parser::class_strings() {
  ClassSet set;
  std::u32string current;
  const auto finish = [&]() {
    if (current.size() == 1) {
      append_class_char(set.body, current[0]);
    } else {
      set.strings.push_back(current);
    }
    current.clear();
  };
  while (true) {
    if (at_end()) return error("unterminated \\q{...}");
    if (eat(U'}')) break;
    if (eat(U'|')) {
      finish();
      continue;
    }
    auto c = class_set_character();
    if (!c) return c.error();
    current.push_back(c.value());
  }
  finish();
  return set;
}

Result<char32_t> Parser::class_set_character() {
  if (at_end()) return error("unterminated character class");
  const char32_t c = peek();
  if (c == U'\\') {
    const char32_t next = peek(1);
    if (is_class_set_reserved_punctuator(next)) {
      pos_ += 2;
      return next;
    }
    if (next == U'b') {
      pos_ += 2;
      return char32_t{0x08};
    }
    ++pos_;
    return character_escape();
  }
  if (is_class_set_syntax_character(c)) {
    std::string shown;
    append_utf8(shown, c);
    return error("\"" + shown + "\" must be escaped in a character class");
  }
  if (is_class_set_double_punctuator_char(c) && peek(1) == c) {
    return error("reserved double punctuator in a character class");
  }
  ++pos_;
  return c;
}

}  // namespace velomir::url::pattern::ecma
