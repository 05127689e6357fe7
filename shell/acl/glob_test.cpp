#include "shell/acl/glob.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace velomir::shell::acl {
namespace {

struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

void PrintTo(const GlobCase& c, std::ostream* out) {
  *out << "\"" << c.pattern << "\" " << (c.matches ? "matches" : "rejects") << " \"" << c.text
       << "\"";
}

class GlobTest : public testing::TestWithParam<GlobCase> {};

TEST_P(GlobTest, Matches) {
  const GlobCase& c = GetParam();
  EXPECT_EQ(glob_match(c.pattern, c.text), c.matches)
      << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Labels, GlobTest,
    testing::Values(
        // A plain label matches itself only.
        GlobCase{"main", "main", true}, GlobCase{"main", "Main", false},
        GlobCase{"main", "main2", false}, GlobCase{"main", "mai", false},
        GlobCase{"main", "", false}, GlobCase{"", "", true}, GlobCase{"", "main", false},
        // Stars.
        GlobCase{"*", "", true}, GlobCase{"*", "anything", true},
        GlobCase{"main-*", "main-", true}, GlobCase{"main-*", "main-2", true},
        GlobCase{"main-*", "main", false}, GlobCase{"*-view", "a-view", true},
        GlobCase{"*-view", "a-view-x", false}, GlobCase{"a*b*c", "abc", true},
        GlobCase{"a*b*c", "axxbyyc", true}, GlobCase{"a*b*c", "axxbyy", false},
        GlobCase{"a**c", "ac", true}, GlobCase{"*a", "aaa", true},
        GlobCase{"*ab", "aab", true}, GlobCase{"*ab*", "xaxbab", true},
        // Question marks.
        GlobCase{"m?in", "main", true}, GlobCase{"m?in", "min", false},
        GlobCase{"???", "abc", true}, GlobCase{"???", "ab", false},
        // Classes, ranges, negation, a leading "]" as member.
        GlobCase{"w[0-9]", "w7", true}, GlobCase{"w[0-9]", "wa", false},
        GlobCase{"w[abc]", "wb", true}, GlobCase{"w[abc]", "wd", false},
        GlobCase{"w[!abc]", "wd", true}, GlobCase{"w[!abc]", "wa", false},
        GlobCase{"w[^0-9]", "wx", true}, GlobCase{"w[^0-9]", "w5", false},
        GlobCase{"[]]", "]", true}, GlobCase{"[!]]", "]", false}, GlobCase{"[a-]", "-", true},
        GlobCase{"[a-c-]x", "bx", true},
        // An unterminated class is an ordinary "[".
        GlobCase{"w[0", "w[0", true}, GlobCase{"w[0", "w0", false},
        // Escapes.
        GlobCase{"\\*", "*", true}, GlobCase{"\\*", "a", false},
        GlobCase{"a\\?", "a?", true}, GlobCase{"a\\?", "ab", false},
        GlobCase{"a\\", "a\\", true}));

}  // namespace
}  // namespace velomir::shell::acl
