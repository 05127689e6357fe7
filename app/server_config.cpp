#include "app/server_config.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>

namespace velomir::app {
namespace {

using json = nlohmann::json;

// Streams the document instead of building it: only oidc.issuer is wanted, and a
// server answer of up to 10 MiB (say, deeply nested arrays) should cost no memory
// beyond the parser's own stack of bits. Duplicate members behave as in a parsed
// document: the last one wins.
class IssuerFinder {
 public:
  std::optional<std::string> issuer() const { return issuer_; }

  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  bool number_integer(json::number_integer_t) { return scalar(); }
  bool number_unsigned(json::number_unsigned_t) { return scalar(); }
  bool number_float(json::number_float_t, const json::string_t&) { return scalar(); }
  bool binary(json::binary_t&) { return scalar(); }
  bool string(json::string_t& value) {
    value_starts(&value, false);
    return true;
  }
  bool start_object(std::size_t) {
    value_starts(nullptr, true);
    ++depth_;
    return true;
  }
  bool start_array(std::size_t) {
    value_starts(nullptr, false);
    ++depth_;
    return true;
  }
  bool end_object() { return end_container(); }
  bool end_array() { return end_container(); }
  bool key(json::string_t& name) {
    if (depth_ == 1) top_level_key_ = name;
    if (depth_ == 2 && inside_oidc_object_) oidc_key_ = name;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  bool scalar() {
    value_starts(nullptr, false);
    return true;
  }

  bool end_container() {
    --depth_;
    if (depth_ == 1) inside_oidc_object_ = false;
    return true;
  }

  // Called for every value at the moment it begins, before its depth is entered.
  void value_starts(const std::string* text, bool is_object) {
    if (depth_ == 1 && top_level_is_object_ && top_level_key_ == "oidc") {
      issuer_.reset();
      inside_oidc_object_ = is_object;
    } else if (depth_ == 2 && inside_oidc_object_ && oidc_key_ == "issuer") {
      issuer_.reset();
      if (text != nullptr) issuer_ = *text;
    } else if (depth_ == 0) {
      top_level_is_object_ = is_object;
    }
  }

  int depth_ = 0;
  bool top_level_is_object_ = false;
  bool inside_oidc_object_ = false;
  std::string top_level_key_;
  std::string oidc_key_;
  std::optional<std::string> issuer_;
};

}  // namespace

std::optional<std::string> issuer_from_config(std::string_view body) {
  IssuerFinder finder;
  try {
    if (!json::sax_parse(body.begin(), body.end(), &finder)) return std::nullopt;
  } catch (...) {
    // Only allocation failure can get here; an unreadable answer names no issuer.
    return std::nullopt;
  }
  return finder.issuer();
}

}  // namespace velomir::app
