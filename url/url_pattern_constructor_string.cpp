#include "url/url_pattern_constructor_string.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "url/url_pattern_canonicalize.hpp"
#include "url/url_pattern_component.hpp"
#include "url/url_pattern_text.hpp"
#include "url/url_pattern_tokenizer.hpp"

namespace velomir::url::pattern {
namespace {

enum class State {
  kInit,
  kProtocol,
  kAuthority,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kDone,
};

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
      : input_(std::move(input)), tokens_(std::move(tokens)) {}

  Result<UrlPatternInit> run() {
    while (token_index_ < tokens_.size()) {
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::kEnd) {
        if (state_ == State::kInit) {
          // No protocol separator: a relative pattern, starting with whichever component
          // its first code point suggests.
          rewind();
          if (is_hash_prefix()) {
            change_state(State::kHash, 1);
          } else if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else {
            change_state(State::kPathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::kAuthority) {
          // No "@" up to the end, so no username or password.
          rewind_and_set_state(State::kHostname);
          token_index_ += token_increment_;
          continue;
        }
        change_state(State::kDone, 0);
        break;
      }
      // Component boundaries never fall inside "{...}".
      if (is_group_open()) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (is_group_close()) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      if (auto r = step(); !r) return r.error();
      token_index_ += token_increment_;
    }
    if (result_.hostname && !result_.port) result_.port = std::string();
    return std::move(result_);
  }

 private:
  Result<void> step() {
    switch (state_) {
      case State::kInit:
        if (is_protocol_suffix()) rewind_and_set_state(State::kProtocol);
        break;
      case State::kProtocol:
        if (is_protocol_suffix()) {
          // Whether the protocol can be special decides whether an authority follows
          // even without "//", and what an empty pathname means.
          if (auto r = compute_protocol_matches_special_scheme_flag(); !r) return r;
          State next_state = State::kPathname;
          std::size_t skip = 1;
          if (next_is_authority_slashes()) {
            next_state = State::kAuthority;
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next_state = State::kAuthority;
          }
          change_state(next_state, skip);
        }
        break;
      case State::kAuthority:
        if (is_identity_terminator()) {
          rewind_and_set_state(State::kUsername);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::kHostname);
        }
        break;
      case State::kUsername:
        if (is_password_prefix()) {
          change_state(State::kPassword, 1);
        } else if (is_identity_terminator()) {
          change_state(State::kHostname, 1);
        }
        break;
      case State::kPassword:
        if (is_identity_terminator()) change_state(State::kHostname, 1);
        break;
      case State::kHostname:
        if (is_ipv6_open()) {
          ++hostname_ipv6_bracket_depth_;
        } else if (is_ipv6_close()) {
          --hostname_ipv6_bracket_depth_;
        } else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
          change_state(State::kPort, 1);
        } else if (is_pathname_start()) {
          change_state(State::kPathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPort:
        if (is_pathname_start()) {
          change_state(State::kPathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPathname:
        if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kSearch:
        if (is_hash_prefix()) change_state(State::kHash, 1);
        break;
      case State::kHash:
      case State::kDone:
        break;
    }
    return {};
  }

  std::optional<std::string>* field(State state) {
    switch (state) {
      case State::kProtocol:
        return &result_.protocol;
      case State::kUsername:
        return &result_.username;
      case State::kPassword:
        return &result_.password;
      case State::kHostname:
        return &result_.hostname;
      case State::kPort:
        return &result_.port;
      case State::kPathname:
        return &result_.pathname;
      case State::kSearch:
        return &result_.search;
      case State::kHash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  static bool one_of(State state, std::initializer_list<State> states) {
    for (const State s : states) {
      if (s == state) return true;
    }
    return false;
  }

  void change_state(State new_state, std::size_t skip) {
    if (auto* target = field(state_)) *target = make_component_string();
    // Leaving a component implies the ones between it and the next: "https://host#x"
    // has an empty port, pathname "/" (special) or "", and an empty search.
    if (state_ != State::kInit && new_state != State::kDone) {
      if (one_of(state_, {State::kProtocol, State::kAuthority, State::kUsername,
                          State::kPassword}) &&
          one_of(new_state, {State::kPort, State::kPathname, State::kSearch, State::kHash}) &&
          !result_.hostname) {
        result_.hostname = std::string();
      }
      if (one_of(state_, {State::kProtocol, State::kAuthority, State::kUsername,
                          State::kPassword, State::kHostname, State::kPort}) &&
          one_of(new_state, {State::kSearch, State::kHash}) && !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if (one_of(state_, {State::kProtocol, State::kAuthority, State::kUsername,
                          State::kPassword, State::kHostname, State::kPort,
                          State::kPathname}) &&
          new_state == State::kHash && !result_.search) {
        result_.search = std::string();
      }
    }
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  const Token& safe_token(std::size_t index) const {
    if (index < tokens_.size()) return tokens_[index];
    return tokens_.back();  // the end token
  }

  bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::kChar || token.type == TokenType::kEscapedChar ||
           token.type == TokenType::kInvalidChar;
  }

  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }

  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, "/") &&
           is_non_special_pattern_char(token_index_ + 2, "/");
  }

  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, "["); }
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, "]"); }

  // A "?" is a search prefix unless it is the modifier of a preceding group.
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, "?")) return true;
    if (tokens_[token_index_].value != "?") return false;
    if (token_index_ == 0) return true;
    const TokenType previous = safe_token(token_index_ - 1).type;
    return !(previous == TokenType::kName || previous == TokenType::kRegexp ||
             previous == TokenType::kClose || previous == TokenType::kAsterisk);
  }

  bool is_group_open() const { return tokens_[token_index_].type == TokenType::kOpen; }
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::kClose; }

  std::string make_component_string() const {
    const Token& token = tokens_[token_index_];
    const std::size_t start = safe_token(component_start_).index;
    const std::size_t end = token.index;
    if (end <= start) return std::string();
    return encode_utf8(std::u32string_view(input_).substr(start, end - start));
  }

  Result<void> compute_protocol_matches_special_scheme_flag() {
    auto component =
        compile_component(make_component_string(), canonicalize_protocol, default_options());
    if (!component) return component.error();
    if (protocol_component_matches_special_scheme(component.value())) {
      protocol_matches_special_scheme_ = true;
    }
    return {};
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  long hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::kInit;
};

}  // namespace

Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
  std::u32string code_points = decode_utf8(input);
  auto tokens = tokenize(code_points, TokenizePolicy::kLenient);
  if (!tokens) return tokens.error();
  return ConstructorStringParser(std::move(code_points), std::move(tokens.value())).run();
}

}  // namespace velomir::url::pattern
