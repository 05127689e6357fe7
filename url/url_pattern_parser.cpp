#include "url/url_pattern_parser.hpp"

#include <optional>
#include <utility>

#include "url/url_pattern_text.hpp"
#include "url/url_pattern_tokenizer.hpp"

namespace velomir::url::pattern {
namespace {

class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const PatternOptions& options,
                EncodingCallback encoding_callback)
      : tokens_(std::move(tokens)),
        options_(options),
        encoding_callback_(encoding_callback),
        segment_wildcard_regexp_(segment_wildcard_regexp(options)) {}

  Result<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      // <prefix char><name><regexp><modifier>, any of which may be missing.
      const Token* char_token = try_consume(TokenType::kChar);
      const Token* name_token = try_consume(TokenType::kName);
      const Token* regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
        std::string prefix;
        if (char_token != nullptr) prefix = char_token->value;
        if (!prefix.empty() && prefix != options_.prefix_code_point) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return r.error();
        const Token* modifier_token = try_consume_modifier();
        if (auto r = add_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token);
            !r) {
          return r.error();
        }
        continue;
      }
      // Plain text is buffered so that adjacent pieces form one fixed-text part.
      const Token* fixed_token = char_token;
      if (fixed_token == nullptr) fixed_token = try_consume(TokenType::kEscapedChar);
      if (fixed_token != nullptr) {
        pending_fixed_value_ += fixed_token->value;
        continue;
      }
      // <open><prefix text><name><regexp><suffix text><close><modifier>
      if (try_consume(TokenType::kOpen) != nullptr) {
        std::string prefix = consume_text();
        name_token = try_consume(TokenType::kName);
        regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
        std::string suffix = consume_text();
        if (try_consume(TokenType::kClose) == nullptr) {
          return pattern_error("expected \"}\" " + where());
        }
        const Token* modifier_token = try_consume_modifier();
        if (auto r = add_part(prefix, name_token, regexp_or_wildcard_token, suffix,
                              modifier_token);
            !r) {
          return r.error();
        }
        continue;
      }
      if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return r.error();
      if (try_consume(TokenType::kEnd) == nullptr) {
        return pattern_error("unexpected " + describe_current() + " " + where());
      }
    }
    return std::move(parts_);
  }

 private:
  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }

  const Token* try_consume_modifier() {
    if (const Token* token = try_consume(TokenType::kOtherModifier)) return token;
    return try_consume(TokenType::kAsterisk);
  }

  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::kRegexp);
    if (name_token == nullptr && token == nullptr) token = try_consume(TokenType::kAsterisk);
    return token;
  }

  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_consume(TokenType::kChar);
      if (token == nullptr) token = try_consume(TokenType::kEscapedChar);
      if (token == nullptr) break;
      result += token->value;
    }
    return result;
  }

  std::string where() const {
    if (index_ >= tokens_.size()) return "at the end";
    return "at code point " + std::to_string(tokens_[index_].index);
  }

  std::string describe_current() const {
    if (index_ >= tokens_.size()) return "end";
    const Token& token = tokens_[index_];
    switch (token.type) {
      case TokenType::kClose:
        return "\"}\"";
      case TokenType::kOtherModifier:
      case TokenType::kAsterisk:
        return "modifier \"" + token.value + "\"";
      case TokenType::kOpen:
        return "\"{\"";
      default:
        return "\"" + token.value + "\"";
    }
  }

  Result<void> maybe_add_part_from_pending_fixed_value() {
    if (pending_fixed_value_.empty()) return {};
    auto encoded = encoding_callback_(pending_fixed_value_);
    if (!encoded) return encoded.error();
    pending_fixed_value_.clear();
    // Text that canonicalizes to nothing (a newline in a pathname) leaves no part: an
    // empty one would still count as the text between two groups when the pattern
    // string is generated, which then joins them into something else ("*" "*+").
    if (encoded.value().empty()) return {};
    Part part;
    part.type = PartType::kFixedText;
    part.value = std::move(encoded.value());
    parts_.push_back(std::move(part));
    return {};
  }

  bool is_duplicate_name(const std::string& name) const {
    for (const Part& part : parts_) {
      if (part.name == name) return true;
    }
    return false;
  }

  Result<void> add_part(const std::string& prefix, const Token* name_token,
                        const Token* regexp_or_wildcard_token, const std::string& suffix,
                        const Token* modifier_token) {
    PartModifier modifier = PartModifier::kNone;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") {
        modifier = PartModifier::kOptional;
      } else if (modifier_token->value == "*") {
        modifier = PartModifier::kZeroOrMore;
      } else if (modifier_token->value == "+") {
        modifier = PartModifier::kOneOrMore;
      }
    }
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr &&
        modifier == PartModifier::kNone) {
      // A plain "{text}" grouping joins the surrounding fixed text.
      pending_fixed_value_ += prefix;
      return {};
    }
    if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return r;
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr) {
      // "{text}?": the modifier keeps it apart from neighbouring text.
      if (prefix.empty()) return {};
      auto encoded = encoding_callback_(prefix);
      if (!encoded) return encoded.error();
      Part part;
      part.type = PartType::kFixedText;
      part.value = std::move(encoded.value());
      part.modifier = modifier;
      parts_.push_back(std::move(part));
      return {};
    }
    std::string regexp_value;
    if (regexp_or_wildcard_token == nullptr) {
      regexp_value = segment_wildcard_regexp_;
    } else if (regexp_or_wildcard_token->type == TokenType::kAsterisk) {
      regexp_value = std::string(kFullWildcardRegexp);
    } else {
      regexp_value = regexp_or_wildcard_token->value;
    }
    // A regexp equal to a wildcard's is that wildcard, so both spellings normalize alike.
    PartType type = PartType::kRegexp;
    if (regexp_value == segment_wildcard_regexp_) {
      type = PartType::kSegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexp) {
      type = PartType::kFullWildcard;
      regexp_value.clear();
    }
    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else if (regexp_or_wildcard_token != nullptr) {
      name = std::to_string(next_numeric_name_++);
    }
    if (is_duplicate_name(name)) return pattern_error("duplicate group name \"" + name + "\"");
    auto encoded_prefix = encoding_callback_(prefix);
    if (!encoded_prefix) return encoded_prefix.error();
    auto encoded_suffix = encoding_callback_(suffix);
    if (!encoded_suffix) return encoded_suffix.error();
    Part part;
    part.type = type;
    part.value = std::move(regexp_value);
    part.modifier = modifier;
    part.name = std::move(name);
    part.prefix = std::move(encoded_prefix.value());
    part.suffix = std::move(encoded_suffix.value());
    parts_.push_back(std::move(part));
    return {};
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  EncodingCallback encoding_callback_;
  std::string segment_wildcard_regexp_;
  std::vector<Part> parts_;
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  std::size_t next_numeric_name_ = 0;
};

bool starts_with_identifier_part(std::string_view text) {
  char32_t c = 0;
  return first_code_point(text, c) && is_identifier_part(c);
}

bool name_starts_with_digit(const std::string& name) {
  return !name.empty() && is_ascii_digit(static_cast<unsigned char>(name[0]));
}

}  // namespace

PatternOptions default_options() { return PatternOptions{"", "", false}; }
PatternOptions hostname_options() { return PatternOptions{".", "", false}; }
PatternOptions pathname_options() { return PatternOptions{"/", "/", false}; }

Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                               const PatternOptions& options,
                                               EncodingCallback encoding_callback) {
  auto tokens = tokenize(decode_utf8(input), TokenizePolicy::kStrict);
  if (!tokens) return tokens.error();
  return PatternParser(std::move(tokens.value()), options, encoding_callback).run();
}

std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter_code_point) + "]+?";
}

std::string escape_regexp_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (const char c : input) {
    switch (c) {
      case '.': case '+': case '*': case '?': case '^': case '$': case '{': case '}':
      case '(': case ')': case '[': case ']': case '|': case '/': case '\\':
        result.push_back('\\');
        break;
      default:
        break;
    }
    result.push_back(c);
  }
  return result;
}

std::string escape_pattern_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (const char c : input) {
    switch (c) {
      case '+': case '*': case '?': case ':': case '{': case '}': case '(': case ')':
      case '\\':
        result.push_back('\\');
        break;
      default:
        break;
    }
    result.push_back(c);
  }
  return result;
}

const char* modifier_to_string(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::kZeroOrMore:
      return "*";
    case PartModifier::kOptional:
      return "?";
    case PartModifier::kOneOrMore:
      return "+";
    case PartModifier::kNone:
      break;
  }
  return "";
}

std::string generate_pattern_string(const std::vector<Part>& parts,
                                    const PatternOptions& options) {
  std::string result;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::kFixedText) {
      if (part.modifier == PartModifier::kNone) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += '{';
      result += escape_pattern_string(part.value);
      result += '}';
      result += modifier_to_string(part.modifier);
      continue;
    }
    const bool custom_name = !name_starts_with_digit(part.name);
    bool needs_grouping =
        !part.suffix.empty() ||
        (!part.prefix.empty() && part.prefix != options.prefix_code_point);
    // ":name" directly followed by text that could extend the name needs "{}" around it.
    if (!needs_grouping && custom_name && part.type == PartType::kSegmentWildcard &&
        part.modifier == PartModifier::kNone && next != nullptr && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::kFixedText) {
        needs_grouping = starts_with_identifier_part(next->value);
      } else {
        needs_grouping = name_starts_with_digit(next->name);
      }
    }
    char32_t previous_last = 0;
    if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
        previous->type == PartType::kFixedText &&
        last_code_point(previous->value, previous_last) &&
        !options.prefix_code_point.empty() &&
        previous_last == static_cast<unsigned char>(options.prefix_code_point[0])) {
      needs_grouping = true;
    }
    if (needs_grouping) result += '{';
    result += escape_pattern_string(part.prefix);
    if (custom_name) {
      result += ':';
      result += part.name;
    }
    if (part.type == PartType::kRegexp) {
      result += '(';
      result += part.value;
      result += ')';
    } else if (part.type == PartType::kSegmentWildcard && !custom_name) {
      result += '(';
      result += segment_wildcard_regexp(options);
      result += ')';
    } else if (part.type == PartType::kFullWildcard) {
      if (!custom_name &&
          (previous == nullptr || previous->type == PartType::kFixedText ||
           previous->modifier != PartModifier::kNone || needs_grouping ||
           !part.prefix.empty())) {
        result += '*';
      } else {
        result += '(';
        result += kFullWildcardRegexp;
        result += ')';
      }
    }
    if (part.type == PartType::kSegmentWildcard && custom_name && !part.suffix.empty() &&
        starts_with_identifier_part(part.suffix)) {
      result += '\\';
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += '}';
    result += modifier_to_string(part.modifier);
  }
  return result;
}

}  // namespace velomir::url::pattern
