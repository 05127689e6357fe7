// One compiled component of a URL pattern: its normalized pattern string, the regular
// expression it matches with, and which capture holds which group.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "url/url_pattern.hpp"
#include "url/url_pattern_parser.hpp"
#include "url/url_pattern_regex.hpp"

namespace velomir::url {

struct UrlPattern::Component {
  std::string pattern_string;
  pattern::Regex regex;
  std::vector<std::string> group_names;
  // PCRE2 capture number of each named group. A regexp group may hold captures of its
  // own ("(?<x>...)"), which the result does not list, so the numbers can have gaps.
  std::vector<int> group_numbers;
  bool has_regexp_groups = false;
};

struct UrlPattern::Components {
  Component protocol, username, password, hostname, port, pathname, search, hash;
};

namespace pattern {

Result<UrlPattern::Component> compile_component(std::string_view input,
                                                EncodingCallback encoding_callback,
                                                const PatternOptions& options);

// The PCRE2 pattern of a part list, with the capture number of each part's group.
Result<std::string> generate_regular_expression(const std::vector<Part>& parts,
                                                const PatternOptions& options,
                                                std::vector<int>& group_numbers);

bool protocol_component_matches_special_scheme(const UrlPattern::Component& component);

}  // namespace pattern
}  // namespace velomir::url
