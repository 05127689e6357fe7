#include "url/url_pattern_tokenizer.hpp"

#include <utility>

#include "url/url_pattern_text.hpp"

namespace velomir::url::pattern {
namespace {

// A direct transcription of the Standard's tokenizer: positions are code point indices,
// and every error either fails (strict) or becomes an invalid-char token (lenient).
class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run() {
    const std::size_t length = input_.size();
    while (index_ < length) {
      seek_and_get_next(index_);
      if (code_point_ == U'*') {
        add_default(TokenType::kAsterisk);
        continue;
      }
      if (code_point_ == U'+' || code_point_ == U'?') {
        add_default(TokenType::kOtherModifier);
        continue;
      }
      if (code_point_ == U'\\') {
        if (index_ == length - 1) {
          if (auto r = error(next_index_, index_, "a pattern may not end in \"\\\""); !r) {
            return r.error();
          }
          continue;
        }
        const std::size_t escaped_index = next_index_;
        get_next();
        add_default_length(TokenType::kEscapedChar, next_index_, escaped_index);
        continue;
      }
      if (code_point_ == U'{') {
        add_default(TokenType::kOpen);
        continue;
      }
      if (code_point_ == U'}') {
        add_default(TokenType::kClose);
        continue;
      }
      if (code_point_ == U':') {
        if (auto r = name(); !r) return r.error();
        continue;
      }
      if (code_point_ == U'(') {
        if (auto r = regexp(); !r) return r.error();
        continue;
      }
      add_default(TokenType::kChar);
    }
    add_default_length(TokenType::kEnd, index_, index_);
    return std::move(tokens_);
  }

 private:
  void get_next() { code_point_ = input_[next_index_++]; }

  void seek_and_get_next(std::size_t index) {
    next_index_ = index;
    get_next();
  }

  void add(TokenType type, std::size_t next_position, std::size_t value_position,
           std::size_t value_length) {
    tokens_.push_back(
        Token{type, index_, encode_utf8(input_.substr(value_position, value_length))});
    index_ = next_position;
  }

  void add_default_length(TokenType type, std::size_t next_position,
                          std::size_t value_position) {
    add(type, next_position, value_position, next_position - value_position);
  }

  void add_default(TokenType type) { add_default_length(type, next_index_, index_); }

  Result<void> error(std::size_t next_position, std::size_t value_position,
                     const char* reason) {
    if (policy_ == TokenizePolicy::kStrict) {
      return pattern_error(std::string(reason) + " (at code point " + std::to_string(index_) +
                           ")");
    }
    add_default_length(TokenType::kInvalidChar, next_position, value_position);
    return {};
  }

  Result<void> name() {
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
      seek_and_get_next(name_position);
      const bool first = name_position == name_start;
      const bool valid = first ? is_identifier_start(code_point_)
                               : is_identifier_part(code_point_);
      if (!valid) break;
      name_position = next_index_;
    }
    if (name_position <= name_start) {
      return error(name_start, index_, "\":\" must be followed by a group name");
    }
    add_default_length(TokenType::kName, name_position, name_start);
    return {};
  }

  Result<void> regexp() {
    const std::size_t length = input_.size();
    std::size_t depth = 1;
    std::size_t position = next_index_;
    const std::size_t start = position;
    while (position < length) {
      seek_and_get_next(position);
      if (code_point_ > 0x7F) {
        return error(start, index_, "a regexp group may only hold ASCII code points");
      }
      if (position == start && code_point_ == U'?') {
        return error(start, index_, "a regexp group may not start with \"?\"");
      }
      if (code_point_ == U'\\') {
        if (position == length - 1) {
          return error(start, index_, "a regexp group may not end in \"\\\"");
        }
        get_next();
        if (code_point_ > 0x7F) {
          return error(start, index_, "a regexp group may only hold ASCII code points");
        }
        position = next_index_;
        continue;
      }
      if (code_point_ == U')') {
        --depth;
        if (depth == 0) {
          position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        ++depth;
        if (position == length - 1) {
          return error(start, index_, "unbalanced \"(\" in a regexp group");
        }
        const std::size_t temporary_position = next_index_;
        get_next();
        if (code_point_ != U'?') {
          return error(start, index_,
                       "a group inside a regexp group must be non-capturing (\"(?\")");
        }
        next_index_ = temporary_position;
      }
      position = next_index_;
    }
    if (depth != 0) return error(start, index_, "unbalanced \"(\" in a regexp group");
    const std::size_t regexp_length = position - start - 1;
    if (regexp_length == 0) return error(start, index_, "a regexp group may not be empty");
    add(TokenType::kRegexp, position, start, regexp_length);
    return {};
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
};

}  // namespace

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace velomir::url::pattern
