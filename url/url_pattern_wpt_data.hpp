// Loading web-platform-tests' urlpatterntestdata.json for the tests, the benchmark and the
// fuzz seed writer (not part of the library).
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "url/url_pattern.hpp"

namespace velomir::url::wpt {

namespace detail {

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The JSON escape "\uXXXX" at text[i], or -1.
inline long escaped_unit(const std::string& text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long value = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int digit = hex_digit(text[k]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace detail

// The data holds lone surrogates ("\ud83d \udeb2"), which nlohmann::json rejects. A
// browser's USVString conversion reads each as U+FFFD, so the loader does the same.
inline std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    const long unit = detail::escaped_unit(text, i);
    if (unit < 0) {  // another escape: copy it whole so that "\\u" is not misread
      out += text.substr(i, 2);
      i += 2;
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long trail = detail::escaped_unit(text, i + 6);
      if (trail >= 0xDC00 && trail <= 0xDFFF) {
        out += text.substr(i, 12);
        i += 12;
        continue;
      }
    }
    out += (unit >= 0xD800 && unit <= 0xDFFF) ? std::string("\\uFFFD") : text.substr(i, 6);
    i += 6;
  }
  return out;
}

// The entries of <dir>/urlpatterntestdata.json, or a discarded value when unreadable.
inline nlohmann::json load_urlpattern_test_data(const std::string& dir) {
  std::ifstream file(dir + "/urlpatterntestdata.json", std::ios::binary);
  if (!file) return nlohmann::json(nlohmann::json::value_t::discarded);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(buffer.str()), nullptr, false);
}

// How the harness's `new URLPattern(...pattern)` and `test(...inputs)` arguments reach
// the API.
inline UrlPatternInit to_init(const nlohmann::json& object) {
  UrlPatternInit init;
  const auto read = [&](const char* key, std::optional<std::string>& field) {
    if (object.contains(key) && object[key].is_string()) field = object[key].get<std::string>();
  };
  read("protocol", init.protocol);
  read("username", init.username);
  read("password", init.password);
  read("hostname", init.hostname);
  read("port", init.port);
  read("pathname", init.pathname);
  read("search", init.search);
  read("hash", init.hash);
  read("baseURL", init.base_url);
  return init;
}

inline UrlPatternInput to_input(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  return to_init(value);
}

// `new URLPattern(...args)` after WebIDL overload resolution. Arguments that no overload
// takes (a string where the options dictionary goes) throw before URLPattern runs.
struct ConstructorCall {
  bool binds = true;
  UrlPatternInput input = UrlPatternInit{};
  std::optional<std::string> base_url;
  UrlPatternOptions options;
};

inline UrlPatternOptions to_options(const nlohmann::json& object) {
  UrlPatternOptions options;
  if (object.contains("ignoreCase") && object["ignoreCase"].is_boolean()) {
    options.ignore_case = object["ignoreCase"].get<bool>();
  }
  return options;
}

inline ConstructorCall bind_constructor(const nlohmann::json& args) {
  ConstructorCall call;
  if (args.empty()) return call;
  call.input = to_input(args[0]);
  if (args.size() == 2) {
    if (args[1].is_string()) {
      call.base_url = args[1].get<std::string>();
    } else {
      call.options = to_options(args[1]);
    }
  } else if (args.size() >= 3) {
    // (input, baseURL, options): the base URL is converted to a string, the options not.
    call.base_url = args[1].is_string() ? args[1].get<std::string>() : "[object Object]";
    if (!args[2].is_object()) {
      call.binds = false;
    } else {
      call.options = to_options(args[2]);
    }
  }
  return call;
}

struct MatchCall {
  UrlPatternInput input = UrlPatternInit{};
  std::optional<std::string> base_url;
};

inline MatchCall bind_match(const nlohmann::json& args) {
  MatchCall call;
  if (!args.empty()) call.input = to_input(args[0]);
  if (args.size() >= 2 && args[1].is_string()) call.base_url = args[1].get<std::string>();
  return call;
}

}  // namespace velomir::url::wpt
