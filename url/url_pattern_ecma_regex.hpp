// Regexp groups of URL patterns are ECMAScript regular expressions (compiled with the "v"
// flag). PCRE2 runs them, so their syntax is parsed here by the ECMAScript grammar and
// written out as an equivalent PCRE2 pattern: what ECMAScript rejects is rejected (PCRE2
// would accept "(?R)" or "\H"), and what PCRE2 spells differently is translated ("."
// excludes every line terminator, "$" is the true end, class set operations become
// lookarounds, "\p{Script=Greek}" becomes "\p{sc:Greek}").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velomir::url::pattern {

// Translates the pieces of one whole regular expression, in order. Capturing groups keep
// their ECMAScript numbers, so a caller that writes its own "(" between pieces must take
// the number with open_capture() at that point.
class EcmaRegexTranslator {
 public:
  // Appends the PCRE2 form of source, an ECMAScript Disjunction.
  Result<void> translate(std::string_view source, std::string& out);

  // Numbers a capturing group that the caller writes itself.
  int open_capture() { return ++capture_count_; }

  // Checks the backreferences, which may point at groups translated later.
  Result<void> finish() const;

  int capture_count() const { return capture_count_; }

  // Used by the parser: names of groups as PCRE2 names ("n<index>").
  int name_index(const std::u32string& name);
  Result<void> define_name(const std::u32string& name);
  void note_backreference(int number);

 private:
  int capture_count_ = 0;
  int max_backreference_ = 0;
  std::vector<std::u32string> names_;
  std::vector<bool> defined_;
};

// The PCRE2 text of a literal code point (safe inside and outside classes).
void append_pcre2_literal(std::string& out, char32_t code_point);

// ECMAScript's "." without the s flag: anything but a line terminator.
inline constexpr std::string_view kPcre2NonLineTerminator = "[^\\n\\r\\x{2028}\\x{2029}]";

}  // namespace velomir::url::pattern
