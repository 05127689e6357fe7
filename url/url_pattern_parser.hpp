// Pattern strings: parsing into a part list, and writing a part list back as the
// normalized pattern string the getters return.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velomir::url::pattern {

enum class PartType { kFixedText, kRegexp, kSegmentWildcard, kFullWildcard };
enum class PartModifier { kNone, kOptional, kZeroOrMore, kOneOrMore };

struct Part {
  PartType type = PartType::kFixedText;
  std::string value;  // fixed text, or the regexp of a kRegexp part
  PartModifier modifier = PartModifier::kNone;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// The options that differ per component: "/" for pathnames, "." for hostnames.
struct PatternOptions {
  std::string delimiter_code_point;
  std::string prefix_code_point;
  bool ignore_case = false;
};

PatternOptions default_options();
PatternOptions hostname_options();
PatternOptions pathname_options();

// Validates and canonicalizes a piece of fixed text for one component.
using EncodingCallback = Result<std::string> (*)(std::string_view);

Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                               const PatternOptions& options,
                                               EncodingCallback encoding_callback);

std::string generate_pattern_string(const std::vector<Part>& parts,
                                    const PatternOptions& options);

// "[^<delimiter>]+?": what ":name" matches when it carries no regexp.
std::string segment_wildcard_regexp(const PatternOptions& options);
inline constexpr std::string_view kFullWildcardRegexp = ".*";

std::string escape_regexp_string(std::string_view input);
std::string escape_pattern_string(std::string_view input);
const char* modifier_to_string(PartModifier modifier);

}  // namespace velomir::url::pattern
