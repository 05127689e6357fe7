// The basic URL parser: one pass over the input with a state machine whose states and
// transitions follow the WHATWG URL Standard. The input is processed as UTF-8 bytes; all
// decisions compare against ASCII, and every non-ASCII byte is percent-encoded, so byte-wise
// processing of well-formed UTF-8 gives the same result as code-point-wise processing.
#include <cstddef>
#include <string>
#include <string_view>

#include "url/percent_encoding.hpp"
#include "url/url.hpp"
#include "url/url_utf8.hpp"

namespace velomir::url {
namespace {

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kHostname,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

State initial_state(StateOverride state_override) {
  switch (state_override) {
    case StateOverride::kNone:
    case StateOverride::kSchemeStart: return State::kSchemeStart;
    case StateOverride::kScheme: return State::kScheme;
    case StateOverride::kHost: return State::kHost;
    case StateOverride::kHostname: return State::kHostname;
    case StateOverride::kPort: return State::kPort;
    case StateOverride::kPathStart: return State::kPathStart;
    case StateOverride::kPath: return State::kPath;
    case StateOverride::kOpaquePath: return State::kOpaquePath;
    case StateOverride::kQuery: return State::kQuery;
    case StateOverride::kFragment: return State::kFragment;
  }
  return State::kSchemeStart;
}

constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool equals_ignoring_case(std::string_view a, std::string_view lower_b) {
  if (a.size() != lower_b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != lower_b[i]) return false;
  }
  return true;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

bool includes_credentials(const Url& url) {
  return !url.username.empty() || !url.password.empty();
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path[0])) {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

void append_encoded_byte(std::string& out, int c, PercentEncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  if (in_percent_encode_set(byte, set)) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  } else {
    out += static_cast<char>(byte);
  }
}

// Repairs ill-formed UTF-8 first (as the browser's decoder would have, before any of the
// URL's own rules apply), then trims C0 controls and spaces and drops tabs and newlines.
std::string prepare_input(std::string_view raw, bool trim) {
  std::string repaired;
  std::string_view text = raw;
  if (!detail::is_valid_utf8(raw)) {
    repaired = detail::to_valid_utf8(raw);
    text = repaired;
  }
  if (trim) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  }
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

Error invalid(const char* reason) { return fail(std::string("Invalid URL: ") + reason); }

class BasicParser {
 public:
  BasicParser(std::string_view input, const Url* base, Url& url, StateOverride state_override)
      : input_(input),
        base_(base),
        url_(url),
        override_(state_override),
        has_override_(state_override != StateOverride::kNone),
        special_(is_special_scheme(url.scheme)),
        state_(initial_state(state_override)) {}

  Result<void> run();

 private:
  enum class Outcome { kContinue, kReturn, kFailure };

  Outcome step(int c);
  Outcome scheme_start(int c);
  Outcome scheme(int c);
  Outcome no_scheme(int c);
  Outcome relative(int c);
  Outcome relative_slash(int c);
  Outcome authority(int c);
  Outcome host(int c);
  Outcome port(int c);
  Outcome file(int c);
  Outcome file_slash(int c);
  Outcome file_host(int c);
  Outcome path_start(int c);
  Outcome path(int c);
  Outcome opaque_path(int c);
  Outcome query(int c);
  Outcome fragment(int c);

  Outcome failure(const char* reason) {
    error_ = invalid(reason);
    return Outcome::kFailure;
  }
  Outcome failure(Error error) {
    error_ = std::move(error);
    return Outcome::kFailure;
  }

  // Every scheme change goes through here, so that special_ stays in step with the scheme.
  void set_scheme(std::string_view scheme) {
    url_.scheme = scheme;
    special_ = is_special_scheme(scheme);
  }
  bool special() const { return special_; }
  bool remaining_starts_with(char c) const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() && input_[next] == c;
  }
  std::string_view rest_from_pointer() const {
    const auto at = static_cast<std::size_t>(pointer_);
    return at < input_.size() ? input_.substr(at) : std::string_view{};
  }
  // Appends input bytes from the pointer on, percent-encoded with set, up to (not including)
  // the first byte for which stop() holds, and leaves the pointer on the last byte taken.
  // The states whose ordinary bytes only accumulate use this to avoid one dispatch per byte.
  template <class Stop>
  void take_run(std::string& out, PercentEncodeSet set, Stop stop) {
    auto i = static_cast<std::size_t>(pointer_);
    while (i < input_.size() && !stop(input_[i])) {
      append_encoded_byte(out, static_cast<unsigned char>(input_[i]), set);
      ++i;
    }
    pointer_ = static_cast<std::ptrdiff_t>(i) - 1;
  }

  bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (c == '\\' && special());
  }
  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }
  void copy_path_from_base() {
    url_.has_opaque_path = base_->has_opaque_path;
    url_.opaque_path = base_->opaque_path;
    url_.path = base_->path;
  }

  std::string_view input_;
  const Url* base_;
  Url& url_;
  StateOverride override_;
  bool has_override_;
  bool special_;  // whether url_.scheme is special; checked for nearly every code point
  State state_;
  std::ptrdiff_t pointer_ = 0;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  Error error_;
};

Result<void> BasicParser::run() {
  if (override_ == StateOverride::kQuery && !url_.query) url_.query.emplace();
  if (override_ == StateOverride::kFragment && !url_.fragment) url_.fragment.emplace();
  if (override_ == StateOverride::kOpaquePath && !url_.has_opaque_path) {
    url_.has_opaque_path = true;
    url_.path.clear();
  }
  const auto size = static_cast<std::ptrdiff_t>(input_.size());
  while (true) {
    const int c = pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : kEof;
    switch (step(c)) {
      case Outcome::kContinue: break;
      case Outcome::kReturn: return {};
      case Outcome::kFailure: return error_;
    }
    if (pointer_ >= size) return {};
    ++pointer_;
  }
}

BasicParser::Outcome BasicParser::step(int c) {
  switch (state_) {
    case State::kSchemeStart: return scheme_start(c);
    case State::kScheme: return scheme(c);
    case State::kNoScheme: return no_scheme(c);
    case State::kSpecialRelativeOrAuthority:
      if (c == '/' && remaining_starts_with('/')) {
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        ++pointer_;
      } else {
        state_ = State::kRelative;
        --pointer_;
      }
      return Outcome::kContinue;
    case State::kPathOrAuthority:
      if (c == '/') {
        state_ = State::kAuthority;
      } else {
        state_ = State::kPath;
        --pointer_;
      }
      return Outcome::kContinue;
    case State::kRelative: return relative(c);
    case State::kRelativeSlash: return relative_slash(c);
    case State::kSpecialAuthoritySlashes:
      state_ = State::kSpecialAuthorityIgnoreSlashes;
      if (c == '/' && remaining_starts_with('/')) {
        ++pointer_;
      } else {
        --pointer_;
      }
      return Outcome::kContinue;
    case State::kSpecialAuthorityIgnoreSlashes:
      if (c != '/' && c != '\\') {
        state_ = State::kAuthority;
        --pointer_;
      }
      return Outcome::kContinue;
    case State::kAuthority: return authority(c);
    case State::kHost:
    case State::kHostname: return host(c);
    case State::kPort: return port(c);
    case State::kFile: return file(c);
    case State::kFileSlash: return file_slash(c);
    case State::kFileHost: return file_host(c);
    case State::kPathStart: return path_start(c);
    case State::kPath: return path(c);
    case State::kOpaquePath: return opaque_path(c);
    case State::kQuery: return query(c);
    case State::kFragment: return fragment(c);
  }
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::scheme_start(int c) {
  if (is_alpha(c)) {
    buffer_ += to_lower(c);
    state_ = State::kScheme;
  } else if (!has_override_) {
    state_ = State::kNoScheme;
    --pointer_;
  } else {
    return failure("scheme must start with a letter");
  }
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::scheme(int c) {
  if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
    buffer_ += to_lower(c);
    return Outcome::kContinue;
  }
  if (c == ':') {
    if (has_override_) {
      // Setting the scheme never switches between special and non-special, and never makes
      // a URL with credentials, a port or an empty host into a file URL or back.
      if (is_special_scheme(url_.scheme) != is_special_scheme(buffer_)) return Outcome::kReturn;
      if ((includes_credentials(url_) || url_.port) && buffer_ == "file") return Outcome::kReturn;
      if (url_.scheme == "file" && url_.host && url_.host->empty()) return Outcome::kReturn;
    }
    set_scheme(buffer_);
    if (has_override_) {
      if (url_.port && url_.port == default_port(url_.scheme)) url_.port.reset();
      return Outcome::kReturn;
    }
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = State::kFile;
    } else if (special() && base_ != nullptr && base_->scheme == url_.scheme) {
      state_ = State::kSpecialRelativeOrAuthority;
    } else if (special()) {
      state_ = State::kSpecialAuthoritySlashes;
    } else if (remaining_starts_with('/')) {
      state_ = State::kPathOrAuthority;
      ++pointer_;
    } else {
      url_.has_opaque_path = true;
      url_.opaque_path.clear();
      url_.path.clear();
      state_ = State::kOpaquePath;
    }
    return Outcome::kContinue;
  }
  if (!has_override_) {
    // Not a scheme after all: start over, reading the input as a relative reference.
    buffer_.clear();
    state_ = State::kNoScheme;
    pointer_ = -1;
    return Outcome::kContinue;
  }
  return failure("invalid code point in scheme");
}

BasicParser::Outcome BasicParser::no_scheme(int c) {
  if (base_ == nullptr) return failure("relative URL without a base");
  if (base_->has_opaque_path && c != '#') {
    return failure("relative URL against a base URL that cannot have a relative path");
  }
  if (base_->has_opaque_path) {
    set_scheme(base_->scheme);
    copy_path_from_base();
    url_.query = base_->query;
    url_.fragment.emplace();
    state_ = State::kFragment;
  } else if (base_->scheme != "file") {
    state_ = State::kRelative;
    --pointer_;
  } else {
    state_ = State::kFile;
    --pointer_;
  }
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::relative(int c) {
  set_scheme(base_->scheme);
  if (c == '/' || (c == '\\' && special())) {
    state_ = State::kRelativeSlash;
    return Outcome::kContinue;
  }
  copy_authority_from_base();
  copy_path_from_base();
  url_.query = base_->query;
  if (c == '?') {
    url_.query.emplace();
    state_ = State::kQuery;
  } else if (c == '#') {
    url_.fragment.emplace();
    state_ = State::kFragment;
  } else if (c != kEof) {
    url_.query.reset();
    shorten_path(url_);
    state_ = State::kPath;
    --pointer_;
  }
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::relative_slash(int c) {
  if (special() && (c == '/' || c == '\\')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
  } else if (c == '/') {
    state_ = State::kAuthority;
  } else {
    copy_authority_from_base();
    state_ = State::kPath;
    --pointer_;
  }
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::authority(int c) {
  if (c == '@') {
    if (at_sign_seen_) buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    for (const char byte : buffer_) {
      if (byte == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      std::string& target = password_token_seen_ ? url_.password : url_.username;
      append_encoded_byte(target, static_cast<unsigned char>(byte), PercentEncodeSet::kUserinfo);
    }
    buffer_.clear();
  } else if (ends_authority(c)) {
    if (at_sign_seen_ && buffer_.empty()) return failure("credentials without a host");
    // Re-read what followed the last "@" as the host.
    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::kHost;
  } else {
    buffer_ += static_cast<char>(c);
  }
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::host(int c) {
  if (has_override_ && url_.scheme == "file") {
    --pointer_;
    state_ = State::kFileHost;
    return Outcome::kContinue;
  }
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return failure("port without a host");
    if (override_ == StateOverride::kHostname) return failure("port in a host name");
    auto parsed = parse_host(buffer_, !special());
    if (!parsed) return failure(parsed.error());
    url_.host = std::move(*parsed);
    buffer_.clear();
    state_ = State::kPort;
    return Outcome::kContinue;
  }
  if (ends_authority(c)) {
    --pointer_;
    if (special() && buffer_.empty()) return failure("missing host");
    if (has_override_ && buffer_.empty() && (includes_credentials(url_) || url_.port)) {
      return failure("empty host with credentials or a port");
    }
    auto parsed = parse_host(buffer_, !special());
    if (!parsed) return failure(parsed.error());
    url_.host = std::move(*parsed);
    buffer_.clear();
    state_ = State::kPathStart;
    return has_override_ ? Outcome::kReturn : Outcome::kContinue;
  }
  if (c == '[') inside_brackets_ = true;
  if (c == ']') inside_brackets_ = false;
  buffer_ += static_cast<char>(c);
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::port(int c) {
  if (is_digit(c)) {
    buffer_ += static_cast<char>(c);
    return Outcome::kContinue;
  }
  if (ends_authority(c) || has_override_) {
    if (!buffer_.empty()) {
      std::uint32_t value = 0;
      for (const char digit : buffer_) {
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
        if (value > 65535) return failure("port out of range");
      }
      const auto number = static_cast<std::uint16_t>(value);
      if (number == default_port(url_.scheme)) {
        url_.port.reset();
      } else {
        url_.port = number;
      }
      buffer_.clear();
      if (has_override_) return Outcome::kReturn;
    }
    if (has_override_) return failure("invalid port");
    state_ = State::kPathStart;
    --pointer_;
    return Outcome::kContinue;
  }
  return failure("invalid port");
}

BasicParser::Outcome BasicParser::file(int c) {
  set_scheme("file");
  url_.host.emplace();
  if (c == '/' || c == '\\') {
    state_ = State::kFileSlash;
  } else if (base_ != nullptr && base_->scheme == "file") {
    url_.host = base_->host;
    copy_path_from_base();
    url_.query = base_->query;
    if (c == '?') {
      url_.query.emplace();
      state_ = State::kQuery;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::kFragment;
    } else if (c != kEof) {
      url_.query.reset();
      if (!starts_with_windows_drive_letter(rest_from_pointer())) {
        shorten_path(url_);
      } else {
        url_.path.clear();
      }
      state_ = State::kPath;
      --pointer_;
    }
  } else {
    state_ = State::kPath;
    --pointer_;
  }
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::file_slash(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::kFileHost;
    return Outcome::kContinue;
  }
  if (base_ != nullptr && base_->scheme == "file") {
    url_.host = base_->host;
    if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base_->has_opaque_path &&
        !base_->path.empty() && is_normalized_windows_drive_letter(base_->path[0])) {
      url_.path.push_back(base_->path[0]);
    }
  }
  state_ = State::kPath;
  --pointer_;
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::file_host(int c) {
  if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
    buffer_ += static_cast<char>(c);
    return Outcome::kContinue;
  }
  --pointer_;
  if (!has_override_ && is_windows_drive_letter(buffer_)) {
    // "file://C:/x" names a drive, not a host; the buffer carries over into the path.
    state_ = State::kPath;
  } else if (buffer_.empty()) {
    url_.host.emplace();
    if (has_override_) return Outcome::kReturn;
    state_ = State::kPathStart;
  } else {
    auto parsed = parse_host(buffer_, !special());
    if (!parsed) return failure(parsed.error());
    if (*parsed == "localhost") parsed->clear();
    url_.host = std::move(*parsed);
    if (has_override_) return Outcome::kReturn;
    buffer_.clear();
    state_ = State::kPathStart;
  }
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::path_start(int c) {
  if (special()) {
    state_ = State::kPath;
    if (c != '/' && c != '\\') --pointer_;
  } else if (!has_override_ && c == '?') {
    url_.query.emplace();
    state_ = State::kQuery;
  } else if (!has_override_ && c == '#') {
    url_.fragment.emplace();
    state_ = State::kFragment;
  } else if (c != kEof) {
    state_ = State::kPath;
    if (c != '/') --pointer_;
  } else if (has_override_ && !url_.host) {
    url_.path.emplace_back();
  }
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::path(int c) {
  const bool slash = c == '/' || (c == '\\' && special());
  if (c != kEof && !slash && (has_override_ || (c != '?' && c != '#'))) {
    take_run(buffer_, PercentEncodeSet::kPath, [this](char b) {
      return b == '/' || (b == '\\' && special()) || (!has_override_ && (b == '?' || b == '#'));
    });
    return Outcome::kContinue;
  }
  if (is_double_dot_segment(buffer_)) {
    shorten_path(url_);
    if (!slash) url_.path.emplace_back();
  } else if (is_single_dot_segment(buffer_)) {
    if (!slash) url_.path.emplace_back();
  } else {
    if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
      buffer_[1] = ':';
    }
    url_.path.push_back(std::move(buffer_));
  }
  buffer_.clear();
  if (c == '?') {
    url_.query.emplace();
    state_ = State::kQuery;
  } else if (c == '#') {
    url_.fragment.emplace();
    state_ = State::kFragment;
  }
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::opaque_path(int c) {
  if (c == '?') {
    url_.query.emplace();
    state_ = State::kQuery;
  } else if (c == '#') {
    url_.fragment.emplace();
    state_ = State::kFragment;
  } else if (c == ' ') {
    // A space right before the query or fragment is encoded so that it survives a
    // later removal of that query or fragment.
    url_.opaque_path += remaining_starts_with('?') || remaining_starts_with('#') ? "%20" : " ";
  } else if (c != kEof) {
    take_run(url_.opaque_path, PercentEncodeSet::kC0Control,
             [](char b) { return b == '?' || b == '#' || b == ' '; });
  }
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::query(int c) {
  if ((!has_override_ && c == '#') || c == kEof) {
    if (c == '#') {
      url_.fragment.emplace();
      state_ = State::kFragment;
    }
    return Outcome::kContinue;
  }
  if (!url_.query) url_.query.emplace();
  take_run(*url_.query, special() ? PercentEncodeSet::kSpecialQuery : PercentEncodeSet::kQuery,
           [this](char b) { return !has_override_ && b == '#'; });
  return Outcome::kContinue;
}

BasicParser::Outcome BasicParser::fragment(int c) {
  if (c != kEof) {
    if (!url_.fragment) url_.fragment.emplace();
    take_run(*url_.fragment, PercentEncodeSet::kFragment, [](char) { return false; });
  }
  return Outcome::kContinue;
}

Result<void> run_parser(std::string_view raw, const Url* base, Url& url,
                        StateOverride state_override) {
  const std::string input = prepare_input(raw, state_override == StateOverride::kNone);
  BasicParser parser(input, base, url, state_override);
  return parser.run();
}

}  // namespace

Result<Url> parse(std::string_view input, const Url* base) {
  Url url;
  auto result = run_parser(input, base, url, StateOverride::kNone);
  if (!result) return result.error();
  return url;
}

Result<Url> parse(std::string_view input, std::string_view base) {
  auto base_url = parse(base);
  if (!base_url) return fail("Invalid URL: invalid base URL (" + base_url.error().message + ")");
  return parse(input, &*base_url);
}

Result<void> basic_parse(std::string_view input, Url& url, StateOverride state_override) {
  if (state_override == StateOverride::kNone) {
    auto parsed = parse(input);
    if (!parsed) return parsed.error();
    url = std::move(*parsed);
    return {};
  }
  return run_parser(input, nullptr, url, state_override);
}

}  // namespace velomir::url
