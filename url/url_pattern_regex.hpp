// A compiled PCRE2 program for one URL Pattern component, with the limits that keep a
// hostile regexp group from backtracking without end.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velomir::url::pattern {

// Placed right after a capturing group, fails the match path when that group has just
// matched the empty string.
inline constexpr std::string_view kRejectEmptyGroupCallout = "(?C1)";

class Regex {
 public:
  Regex() = default;  // matches nothing

  // pcre2_pattern is PCRE2 syntax as EcmaRegexTranslator writes it.
  static Result<Regex> compile(const std::string& pcre2_pattern, bool ignore_case);

  // Whole-subject match. A match that hits a resource limit counts as no match.
  bool test(std::string_view subject) const;

  // The captures 0..n of a match (nullopt for a group that did not take part), or nullopt.
  std::optional<std::vector<std::optional<std::string>>> exec(std::string_view subject) const;

 private:
  struct Program;
  std::shared_ptr<const Program> program_;
};

}  // namespace velomir::url::pattern
