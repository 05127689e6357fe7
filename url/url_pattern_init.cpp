#include "url/url_pattern_init.hpp"

#include <string>
#include <string_view>

#include "url/url.hpp"
#include "url/url_pattern_canonicalize.hpp"
#include "url/url_pattern_parser.hpp"
#include "url/url_pattern_text.hpp"

namespace velomir::url::pattern {
namespace {

// A base URL's component becomes literal text in a pattern, so it is escaped there.
std::string process_base_url_string(std::string_view input, InitType type) {
  if (type != InitType::kPattern) return std::string(input);
  return escape_pattern_string(input);
}

bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::kUrl) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

Result<std::string> process_protocol(std::string_view value, InitType type) {
  if (!value.empty() && value.back() == ':') value.remove_suffix(1);
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_protocol(value);
}

Result<std::string> process_pathname(std::string_view value, std::string_view protocol,
                                     InitType type) {
  if (type == InitType::kPattern) return std::string(value);
  // No protocol counts as special: the pathname is then most likely a hierarchical one.
  if (protocol.empty() || is_special_scheme(protocol)) return canonicalize_pathname(value);
  return canonicalize_opaque_pathname(value);
}

Result<std::string> process_search(std::string_view value, InitType type) {
  if (!value.empty() && value.front() == '?') value.remove_prefix(1);
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_search(value);
}

Result<std::string> process_hash(std::string_view value, InitType type) {
  if (!value.empty() && value.front() == '#') value.remove_prefix(1);
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_hash(value);
}

// Runs one step and stores its value, or hands its error back.
template <class Step>
Result<void> assign(std::optional<std::string>& target, Step&& step) {
  auto value = step();
  if (!value) return value.error();
  target = std::move(value.value());
  return {};
}

}  // namespace

Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type) {
  UrlPatternInit result;
  if (type == InitType::kUrl) {
    result.protocol = result.username = result.password = result.hostname = std::string();
    result.port = result.pathname = result.search = result.hash = std::string();
  }
  std::optional<Url> base_url;
  if (init.base_url) {
    auto parsed = parse(*init.base_url);
    if (!parsed) return pattern_error("invalid base URL \"" + *init.base_url + "\"");
    base_url = std::move(parsed.value());
    const Url& base = *base_url;
    // A component is inherited only while init names nothing at least as specific.
    const bool has_protocol = init.protocol.has_value();
    const bool has_hostname = init.hostname.has_value();
    const bool has_port = init.port.has_value();
    const bool has_username = init.username.has_value();
    const bool has_password = init.password.has_value();
    const bool has_pathname = init.pathname.has_value();
    const bool has_search = init.search.has_value();
    const bool has_hash = init.hash.has_value();
    if (!has_protocol) result.protocol = process_base_url_string(base.scheme, type);
    if (type != InitType::kPattern && !has_protocol && !has_hostname && !has_port &&
        !has_username) {
      result.username = process_base_url_string(base.username, type);
    }
    if (type != InitType::kPattern && !has_protocol && !has_hostname && !has_port &&
        !has_username && !has_password) {
      result.password = process_base_url_string(base.password, type);
    }
    if (!has_protocol && !has_hostname) {
      result.hostname = process_base_url_string(base.host.value_or(""), type);
    }
    if (!has_protocol && !has_hostname && !has_port) {
      result.port = base.port ? std::to_string(*base.port) : std::string();
    }
    if (!has_protocol && !has_hostname && !has_port && !has_pathname) {
      result.pathname = process_base_url_string(base.pathname(), type);
    }
    if (!has_protocol && !has_hostname && !has_port && !has_pathname && !has_search) {
      result.search = process_base_url_string(base.query.value_or(""), type);
    }
    if (!has_protocol && !has_hostname && !has_port && !has_pathname && !has_search &&
        !has_hash) {
      result.hash = process_base_url_string(base.fragment.value_or(""), type);
    }
  }
  if (init.protocol) {
    if (auto r = assign(result.protocol, [&] { return process_protocol(*init.protocol, type); });
        !r) {
      return r.error();
    }
  }
  if (init.username) {
    if (auto r = assign(result.username,
                        [&]() -> Result<std::string> {
                          if (type == InitType::kPattern) return *init.username;
                          return canonicalize_username(*init.username);
                        });
        !r) {
      return r.error();
    }
  }
  if (init.password) {
    if (auto r = assign(result.password,
                        [&]() -> Result<std::string> {
                          if (type == InitType::kPattern) return *init.password;
                          return canonicalize_password(*init.password);
                        });
        !r) {
      return r.error();
    }
  }
  if (init.hostname) {
    if (auto r = assign(result.hostname,
                        [&]() -> Result<std::string> {
                          if (type == InitType::kPattern) return *init.hostname;
                          return canonicalize_hostname(*init.hostname);
                        });
        !r) {
      return r.error();
    }
  }
  const std::string protocol = result.protocol.value_or("");
  if (init.port) {
    if (auto r = assign(result.port,
                        [&]() -> Result<std::string> {
                          if (type == InitType::kPattern) return *init.port;
                          return canonicalize_port(*init.port, protocol);
                        });
        !r) {
      return r.error();
    }
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname resolves against the base URL's directory.
    if (base_url && !base_url->has_opaque_path && !is_absolute_pathname(pathname, type)) {
      const std::string base_path = process_base_url_string(base_url->pathname(), type);
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (auto r = assign(result.pathname,
                        [&] { return process_pathname(pathname, protocol, type); });
        !r) {
      return r.error();
    }
  }
  if (init.search) {
    if (auto r = assign(result.search, [&] { return process_search(*init.search, type); });
        !r) {
      return r.error();
    }
  }
  if (init.hash) {
    if (auto r = assign(result.hash, [&] { return process_hash(*init.hash, type); }); !r) {
      return r.error();
    }
  }
  return result;
}

}  // namespace velomir::url::pattern
