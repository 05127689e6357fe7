#include "url/url_pattern_ecma_regex.hpp"

#include <algorithm>
#include <utility>

#include "url/url_pattern_ecma_property.hpp"
#include "url/url_pattern_text.hpp"

namespace velomir::url::pattern {
namespace {

constexpr char32_t kEnd = 0xFFFFFFFF;
// Deep nesting is legal ECMAScript but would only exhaust the stack here and in PCRE2.
constexpr int kMaxNesting = 100;
constexpr unsigned long kMaxRepeat = 65535;  // PCRE2's largest quantifier bound

constexpr std::string_view kMultilineStart = "(?:^|(?<=[\\n\\r\\x{2028}\\x{2029}]))";
constexpr std::string_view kMultilineEnd = "(?=[\\n\\r\\x{2028}\\x{2029}]|\\z)";
constexpr std::string_view kAnyCodePoint = "(?s:.)";
constexpr std::string_view kNothing = "(?:(?!))";

// ECMAScript's \s: WhiteSpace and LineTerminator; \S is written as the complement's
// ranges so that it can sit inside a class body.
constexpr std::string_view kSpaceBody =
    "\\x{9}-\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}\\x{FEFF}";
constexpr std::string_view kNonSpaceBody =
    "\\x{0}-\\x{8}\\x{E}-\\x{1F}\\x{21}-\\x{9F}\\x{A1}-\\x{167F}\\x{1681}-\\x{1FFF}"
    "\\x{200B}-\\x{2027}\\x{202A}-\\x{202E}\\x{2030}-\\x{205E}\\x{2060}-\\x{2FFF}"
    "\\x{3001}-\\x{D7FF}\\x{E000}-\\x{FEFE}\\x{FF00}-\\x{10FFFF}";

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool is_syntax_character(char32_t c) {
  return c == U'^' || c == U'$' || c == U'\\' || c == U'.' || c == U'*' || c == U'+' ||
         c == U'?' || c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'{' ||
         c == U'}' || c == U'|';
}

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

int hex_value(char32_t c) {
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

bool has_singles(const ClassSet& set) { return !set.simple || !set.body.empty(); }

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

struct Flags {
  bool multiline = false;
  bool dot_all = false;
};

class Parser {
 public:
  Parser(EcmaRegexTranslator& owner, std::u32string source, std::string& out)
      : owner_(owner), source_(std::move(source)), out_(out) {}

  Result<void> run() {
    if (auto r = disjunction(); !r) return r;
    if (!at_end()) return error("unmatched \")\"");
    return {};
  }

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

  Result<void> disjunction() {
    if (++depth_ > kMaxNesting) return error("groups nested too deeply");
    if (auto r = alternative(); !r) return r;
    while (eat(U'|')) {
      out_ += '|';
      if (auto r = alternative(); !r) return r;
    }
    --depth_;
    return {};
  }

  Result<void> alternative() {
    while (!at_end() && peek() != U'|' && peek() != U')') {
      if (auto r = term(); !r) return r;
    }
    return {};
  }

  Result<void> term() {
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

  Result<void> atom() {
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

  Result<void> quantifier() {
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
  bool decimal(unsigned long& value) {
    if (!is_ascii_digit(peek())) return false;
    value = 0;
    while (is_ascii_digit(peek())) {
      if (value < 1000000000UL) value = value * 10 + (peek() - U'0');
      ++pos_;
    }
    return true;
  }

  Result<void> group() {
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
  Result<void> modifier_group() {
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

  Result<void> group_rest(const std::string& open, Flags inner) {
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
  Result<std::u32string> group_name() {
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

  Result<void> atom_escape() {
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

  static bool is_class_escape_letter(char32_t c) {
    return c == U'd' || c == U'D' || c == U's' || c == U'S' || c == U'w' || c == U'W' ||
           c == U'p' || c == U'P';
  }

  // \d \D \s \S \w \W \p{..} \P{..}, with pos_ on the letter.
  Result<ClassSet> class_escape() {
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

  // CharacterEscape, with pos_ after the "\".
  Result<char32_t> character_escape() {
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
  Result<char32_t> unicode_escape() {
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

  bool four_hex(std::size_t ahead, char32_t& value) const {
    value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int digit = hex_value(peek(ahead + i));
      if (digit < 0) return false;
      value = value * 16 + static_cast<char32_t>(digit);
    }
    return true;
  }

  // A class under the "v" flag, after its "[".
  Result<ClassSet> character_class() {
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

  bool at_operator(char32_t op) const { return peek() == op && peek(1) == op; }

  Result<ClassSet> class_contents() {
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

  Result<ClassSet> class_operand(bool allow_range, bool* is_range) {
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
  Result<ClassSet> class_strings() {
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

  Result<char32_t> class_set_character() {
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

  EcmaRegexTranslator& owner_;
  std::u32string source_;
  std::string& out_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  Flags flags_;
};

}  // namespace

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
  return Parser(*this, decode_utf8(source), out).run();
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
