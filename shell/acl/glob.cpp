#include "shell/acl/glob.hpp"

#include <cstddef>
#include <optional>

namespace velomir::shell::acl {
namespace {

struct Step {
  bool matched;
  std::size_t length;  // pattern bytes consumed by this single-byte element
};

// Matches a bracket class starting at pattern[at] == '['; nullopt when it is unterminated.
std::optional<Step> match_class(std::string_view pattern, std::size_t at, unsigned char c) {
  std::size_t i = at + 1;
  bool negated = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negated = true;
    ++i;
  }
  bool found = false;
  bool first = true;
  while (i < pattern.size()) {
    // A "]" right after the opening (or its negation) is a member, not the end.
    if (pattern[i] == ']' && !first) {
      return Step{found != negated, i + 1 - at};
    }
    first = false;
    auto low = static_cast<unsigned char>(pattern[i]);
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      auto high = static_cast<unsigned char>(pattern[i + 2]);
      if (low <= c && c <= high) found = true;
      i += 3;
    } else {
      if (low == c) found = true;
      ++i;
    }
  }
  return std::nullopt;
}

Step match_one(std::string_view pattern, std::size_t at, unsigned char c) {
  char p = pattern[at];
  if (p == '?') return {true, 1};
  if (p == '[') {
    if (auto step = match_class(pattern, at, c)) return *step;
  } else if (p == '\\' && at + 1 < pattern.size()) {
    return {static_cast<unsigned char>(pattern[at + 1]) == c, 2};
  }
  return {static_cast<unsigned char>(p) == c, 1};
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t p = 0;
  std::size_t t = 0;
  // Where the latest "*" resumes, and how much text it has swallowed so far: on a
  // mismatch the star takes one more byte. Earlier stars never need to be revisited.
  std::size_t star_p = kNone;
  std::size_t star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      if (pattern[p] == '*') {
        star_p = ++p;
        star_t = t;
        continue;
      }
      Step step = match_one(pattern, p, static_cast<unsigned char>(text[t]));
      if (step.matched) {
        p += step.length;
        ++t;
        continue;
      }
    }
    if (star_p == kNone) return false;
    p = star_p;
    t = ++star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace velomir::shell::acl
