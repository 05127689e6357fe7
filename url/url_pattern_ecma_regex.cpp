#include "url/url_pattern_ecma_regex.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "url/url_pattern_ecma_parser.hpp"
#include "url/url_pattern_text.hpp"

namespace velomir::url::pattern {
namespace ecma {
namespace {

constexpr unsigned long kMaxRepeat = 65535;  // PCRE2's largest quantifier bound

constexpr std::string_view kMultilineStart = "(?:^|(?<=[\\n\\r\\x{2028}\\x{2029}]))";
constexpr std::string_view kMultilineEnd = "(?=[\\n\\r\\x{2028}\\x{2029}]|\\z)";

bool is_syntax_character(char32_t c) {
  return c == U'^' || c == U'$' || c == U'\\' || c == U'.' || c == U'*' || c == U'+' ||
         c == U'?' || c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'{' ||
         c == U'}' || c == U'|';
}

}  // namespace

Result<void> Parser::run() {
  if (auto r = disjunction(); !r) return r;
  if (!at_end()) return error("unmatched \")\"");
  return {};
}

Result<void> Parser::disjunction() {
  if (++depth_ > kMaxNesting) return error("groups nested too deeply");
  if (auto r = alternative(); !r) return r;
  while (eat(U'|')) {
    out_ += '|';
    if (auto r = alternative(); !r) return r;
  }
  --depth_;
  return {};
}

Result<void> Parser::alternative() {
  while (!at_end() && peek() != U'|' && peek() != U')') {
    if (auto r = term(); !r) return r;
  }
  return {};
}

Result<void> Parser::term() {
  const char32_t c = peek();
  // Assertions; none takes a quantifier, so a following one fails as "nothing to repeat".
  if (c == U'^') {
    ++pos_;
    out_ += flags_.multiline ? kMultilineStart : "^";
    return {};
  }
  if (c == U'$') {
    ++pos_;
    out_ += flags_.multiline ? kMultilineEnd : "\\z";
    return {};
  }
  if (c == U'\\' && (peek(1) == U'b' || peek(1) == U'B')) {
    out_ += peek(1) == U'b' ? "\\b" : "\\B";
    pos_ += 2;
    return {};
  }
  if (c == U'(' && peek(1) == U'?') {
    const char32_t kind = peek(2);
    if (kind == U'=' || kind == U'!') {
      pos_ += 3;
      return group_rest(kind == U'=' ? "(?=" : "(?!", flags_);
    }
    if (kind == U'<' && (peek(3) == U'=' || peek(3) == U'!')) {
      const bool positive = peek(3) == U'=';
      pos_ += 4;
      return group_rest(positive ? "(?<=" : "(?<!", flags_);
    }
  }
  if (auto r = atom(); !r) return r;
  return quantifier();
}

Result<void> Parser::atom() {
  const char32_t c = peek();
  switch (c) {
    case U'.':
      ++pos_;
      out_ += flags_.dot_all ? kAnyCodePoint : kPcre2NonLineTerminator;
      return {};
    case U'(':
      return group();
    case U'[': {
      ++pos_;
      auto set = character_class();
      if (!set) return set.error();
      out_ += set_matcher(set.value());
      return {};
    }
    case U'\\':
      return atom_escape();
    case U'*':
    case U'+':
    case U'?':
    case U'{':
      return error("nothing to repeat");
    case U')':
      return error("unmatched \")\"");
    case U']':
      return error("lone \"]\"");
    case U'}':
      return error("lone \"}\"");
    default:
      ++pos_;
      append_pcre2_literal(out_, c);
      return {};
  }
}

Result<void> Parser::quantifier() {
  std::string text;
  const char32_t c = peek();
  if (c == U'*' || c == U'+' || c == U'?') {
    ++pos_;
    text.push_back(static_cast<char>(c));
  } else if (c == U'{') {
    ++pos_;
    unsigned long min = 0;
    unsigned long max = 0;
    bool bounded = true;
    if (!decimal(min)) return error("incomplete quantifier");
    max = min;
    if (eat(U',')) {
      if (is_ascii_digit(peek())) {
        decimal(max);
      } else {
        bounded = false;
      }
    }
    if (!eat(U'}')) return error("incomplete quantifier");
    if (bounded && max < min) return error("numbers out of order in {} quantifier");
    if (min > kMaxRepeat) return error("quantifier bound too large");
    // Past PCRE2's bound no URL component is long enough to tell the difference.
    if (max > kMaxRepeat) bounded = false;
    text = "{" + std::to_string(min);
    if (!bounded) {
      text += ",";
    } else if (max != min) {
      text += "," + std::to_string(max);
    }
    text += "}";
  } else {
    return {};
  }
  if (eat(U'?')) text += '?';
  out_ += text;
  return {};
}

// Reads ASCII digits, saturating; false when there are none.
bool Parser::decimal(unsigned long& value) {
  if (!is_ascii_digit(peek())) return false;
  value = 0;
  while (is_ascii_digit(peek())) {
    if (value < 1000000000UL) value = value * 10 + (peek() - U'0');
    ++pos_;
  }
  return true;
}

Result<void> Parser::group() {
  ++pos_;  // "("
  if (!eat(U'?')) {
    owner_.open_capture();
    return group_rest("(", flags_);
  }
  if (eat(U':')) return group_rest("(?:", flags_);
  if (eat(U'<')) {
    auto name = group_name();
    if (!name) return name.error();
    if (auto r = owner_.define_name(name.value()); !r) return r;
    owner_.open_capture();
    return group_rest("(?<n" + std::to_string(owner_.name_index(name.value())) + ">",
                      flags_);
  }
  return modifier_group();
}

// "(?ims-ims:" changes flags for the group only.
Result<void> Parser::modifier_group() {
  std::u32string add;
  std::u32string remove;
  const auto read_flags = [&](std::u32string& into) -> bool {
    while (peek() == U'i' || peek() == U'm' || peek() == U's') {
      if (add.find(peek()) != std::u32string::npos ||
          remove.find(peek()) != std::u32string::npos) {
        return false;
      }
      into.push_back(peek());
      ++pos_;
    }
    return true;
  };
  if (!read_flags(add)) return error("repeated flag in a modifier group");
  const bool dash = eat(U'-');
  if (dash && !read_flags(remove)) return error("repeated flag in a modifier group");
  if (!eat(U':') || (add.empty() && remove.empty())) return error("invalid group");
  Flags inner = flags_;
  const auto has = [](const std::u32string& set, char32_t f) {
    return set.find(f) != std::u32string::npos;
  };
  if (has(add, U'm')) inner.multiline = true;
  if (has(remove, U'm')) inner.multiline = false;
  if (has(add, U's')) inner.dot_all = true;
  if (has(remove, U's')) inner.dot_all = false;
  std::string open = "(?";
  if (has(add, U'i')) open += "i";
  if (has(remove, U'i')) open += "-i";
  open += ":";
  return group_rest(open, inner);
}

Result<void> Parser::group_rest(const std::string& open, Flags inner) {
  out_ += open;
  const Flags outer = flags_;
  flags_ = inner;
  if (auto r = disjunction(); !r) return r;
  flags_ = outer;
  if (!eat(U')')) return error("unterminated group");
  out_ += ')';
  return {};
}

// RegExpIdentifierName followed by ">", after the "<".
Result<std::u32string> Parser::group_name() {
  std::u32string name;
  while (peek() != U'>') {
    if (at_end()) return error("unterminated group name");
    char32_t c = peek();
    ++pos_;
    if (c == U'\\') {
      if (!eat(U'u')) return error("invalid group name");
      auto value = unicode_escape();
      if (!value) return value.error();
      c = value.value();
    }
    const bool valid = name.empty() ? is_identifier_start(c) : is_identifier_part(c);
    if (!valid) return error("invalid group name");
    name.push_back(c);
  }
  ++pos_;  // ">"
  if (name.empty()) return error("empty group name");
  return name;
}

Result<void> Parser::atom_escape() {
  ++pos_;  // "\"
  if (at_end()) return error("\\ at end of pattern");
  const char32_t c = peek();
  if (c >= U'1' && c <= U'9') {
    unsigned long number = 0;
    decimal(number);
    owner_.note_backreference(static_cast<int>(std::min<unsigned long>(number, 1000000)));
    out_ += "\\g{" + std::to_string(number) + "}";
    return {};
  }
  if (c == U'k') {
    ++pos_;
    if (!eat(U'<')) return error("invalid named reference");
    auto name = group_name();
    if (!name) return name.error();
    out_ += "\\k<n" + std::to_string(owner_.name_index(name.value())) + ">";
    return {};
  }
  if (is_class_escape_letter(c)) {
    auto set = class_escape();
    if (!set) return set.error();
    out_ += single_matcher(set.value());
    return {};
  }
  auto value = character_escape();
  if (!value) return value.error();
  if (is_surrogate(value.value())) {
    out_ += kNothing;  // a lone surrogate never occurs in a UTF-8 subject
  } else {
    append_pcre2_literal(out_, value.value());
  }
  return {};
}

// CharacterEscape, with pos_ after the "\".
Result<char32_t> Parser::character_escape() {
  if (at_end()) return error("\\ at end of pattern");
  const char32_t c = peek();
  ++pos_;
  switch (c) {
    case U'f':
      return char32_t{0x0C};
    case U'n':
      return char32_t{0x0A};
    case U'r':
      return char32_t{0x0D};
    case U't':
      return char32_t{0x09};
    case U'v':
      return char32_t{0x0B};
    case U'c':
      if (is_ascii_alpha(peek())) {
        const char32_t letter = peek();
        ++pos_;
        return static_cast<char32_t>(letter % 32);
      }
      return error("invalid control escape");
    case U'0':
      if (is_ascii_digit(peek())) return error("invalid decimal escape");
      return char32_t{0};
    case U'x': {
      const int high = hex_value(peek());
      const int low = hex_value(peek(1));
      if (high < 0 || low < 0) return error("invalid hexadecimal escape");
      pos_ += 2;
      return static_cast<char32_t>(high * 16 + low);
    }
    case U'u':
      return unicode_escape();
    default:
      if (is_syntax_character(c) || c == U'/') return c;
      return error("invalid escape");
  }
}

// After "\u": "{hex}" or four hex digits, joining an escaped surrogate pair.
Result<char32_t> Parser::unicode_escape() {
  if (eat(U'{')) {
    char32_t value = 0;
    bool any = false;
    while (hex_value(peek()) >= 0) {
      value = value * 16 + static_cast<char32_t>(hex_value(peek()));
      if (value > 0x10FFFF) return error("invalid Unicode escape");
      any = true;
      ++pos_;
    }
    if (!any || !eat(U'}')) return error("invalid Unicode escape");
    return value;
  }
  char32_t value = 0;
  if (!four_hex(0, value)) return error("invalid Unicode escape");
  pos_ += 4;
  if (value >= 0xD800 && value <= 0xDBFF && peek() == U'\\' && peek(1) == U'u') {
    char32_t trail = 0;
    if (four_hex(2, trail) && trail >= 0xDC00 && trail <= 0xDFFF) {
      pos_ += 6;
      return static_cast<char32_t>(0x10000 + ((value - 0xD800) << 10) + (trail - 0xDC00));
    }
  }
  return value;
}

bool Parser::four_hex(std::size_t ahead, char32_t& value) const {
  value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int digit = hex_value(peek(ahead + i));
    if (digit < 0) return false;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return true;
}

}  // namespace ecma

void append_pcre2_literal(std::string& out, char32_t c) {
  if (c < 0x80 && (is_ascii_alpha(c) || is_ascii_digit(c))) {
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  do {
    digits.insert(digits.begin(), kHex[c & 0xF]);
    c >>= 4;
  } while (c != 0);
  out += "\\x{";
  out += digits;
  out += '}';
}

Result<void> EcmaRegexTranslator::translate(std::string_view source, std::string& out) {
  return ecma::Parser(*this, decode_utf8(source), out).run();
}

int EcmaRegexTranslator::name_index(const std::u32string& name) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<int>(i);
  }
  names_.push_back(name);
  defined_.push_back(false);
  return static_cast<int>(names_.size() - 1);
}

Result<void> EcmaRegexTranslator::define_name(const std::u32string& name) {
  const int index = name_index(name);
  if (defined_[index]) {
    return pattern_error("invalid regular expression: duplicate group name \"" +
                         encode_utf8(name) + "\"");
  }
  defined_[index] = true;
  return {};
}

void EcmaRegexTranslator::note_backreference(int number) {
  max_backreference_ = std::max(max_backreference_, number);
}

Result<void> EcmaRegexTranslator::finish() const {
  if (max_backreference_ > capture_count_) {
    return pattern_error("invalid regular expression: backreference to a missing group");
  }
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (!defined_[i]) {
      return pattern_error("invalid regular expression: reference to an undefined group \"" +
                           encode_utf8(names_[i]) + "\"");
    }
  }
  return {};
}

}  // namespace velomir::url::pattern
