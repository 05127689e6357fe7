/*
 * Checks the UTF-8 helpers against byte strings written as hex escapes, so that ill-formed input
 * can be spelled exactly. One parameterized suite runs repair and validation over the same cases,
 * and two table-driven tests cover cutting by code points and dropping control characters.
 */
#include "url/url_utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velomir::url {
namespace {

// Being a std::string, it lets the cases join literals with +, which two bare literals can't do.
const std::string kFffd = "\xEF\xBF\xBD";

struct Utf8Case {
  const char* name;
  // Built from a plain literal, this would stop at the first NUL, so the case with an embedded NUL
  // passes its length.
  std::string bytes;
  std::string repaired;
};

class Utf8TextTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8TextTest, RepairsAndValidates) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(to_valid_utf8(c.bytes), c.repaired);
  // Repair leaves well-formed text unchanged and alters ill-formed text, so comparing the two
  // columns gives the expected validity without a separate flag.
  EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.repaired);
}

// The name of a case becomes part of its test name, so it must be unique and hold no spaces or
// punctuation. In OverlongThreeByte, E0 rejects 80 as its second byte, then 80 and AF each fail as
// leads, which gives three replacements.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8TextTest,
    testing::Values(
        Utf8Case{"Empty", "", ""},
        Utf8Case{"Ascii", "{\"oidc\":{}}", "{\"oidc\":{}}"},
        Utf8Case{"TwoThreeFourByte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                 "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        Utf8Case{"LargestScalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        Utf8Case{"NulIsText", std::string("a\0b", 3), std::string("a\0b", 3)},
        Utf8Case{"StrayContinuation", "a\x80z", "a" + kFffd + "z"},
        Utf8Case{"LoneLeadAtEnd", "a\xC3", "a" + kFffd},
        Utf8Case{"TruncatedThreeByteIsOneReplacement", "\xE2\x82z", kFffd + "z"},
        Utf8Case{"TruncatedFourByteIsOneReplacement", "\xF0\x9F\x98", kFffd},
        Utf8Case{"OverlongTwoByte", "\xC0\xAF", kFffd + kFffd},
        Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
        Utf8Case{"Surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        Utf8Case{"AboveMaximum", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        Utf8Case{"F5AndFF", "\xF5\xFF", kFffd + kFffd},
        Utf8Case{"BreakingByteDecodedAfresh", "\xE2\x82\xC3\xA9", kFffd + "\xC3\xA9"},
        // The worked example of U+FFFD substitution of maximal subparts (Unicode, ch. 3).
        Utf8Case{"UnicodeMaximalSubpartExample",
                 "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                 "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

std::string repeat(const std::string& unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// The limits are tried at and just past the edge, with units of one, two and four bytes: 81 emoji
// take 324 bytes and are cut to 320, which is 80 code points.
TEST(FirstCodePoints, CutsCodePointsNotBytes) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {repeat("a", 100), 80, repeat("a", 80)},
      {repeat("b", 160), 160, repeat("b", 160)},
      {repeat("b", 161), 160, repeat("b", 160)},
      {repeat("\xF0\x9F\x8E\x89", 80), 80, repeat("\xF0\x9F\x8E\x89", 80)},  // 80 emoji stay whole
      {repeat("\xF0\x9F\x8E\x89", 81), 80, repeat("\xF0\x9F\x8E\x89", 80)},
      {repeat("\xC3\xA9", 90), 80, repeat("\xC3\xA9", 80)},
      {"", 80, ""},
      {"short", 80, "short"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_code_points(c.text, c.limit), c.expected);
}

// Literals are split before a letter such as b or c because a hex escape would take it in as
// another digit. The C0 text passes its length, 11, to keep the NUL. The neighbours case holds
// U+00A0, U+2029, U+2065 and U+206A, which lie just outside the dropped ranges and so catch a
// bound that is off by one.
TEST(WithoutControlCharacters, DropsControlsAndBidiFormattingKeepsSpacesAndLineBreaks) {
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
  } cases[] = {
      {"plain", "Aftrap om 20:00", "Aftrap om 20:00"},
      {"spaces and line breaks", "a b\tc\nd\r\ne", "a b\tc\nd\r\ne"},
      {"C0 controls", std::string("a\0b\x01\x07\x08\x0B\x0C\x1B\x1F" "c", 11), "abc"},
      {"DEL", "a\x7F" "b", "ab"},
      {"C1 controls", "a\xC2\x80\xC2\x85\xC2\x9F" "b", "ab"},
      {"bidi embeddings and overrides", "a\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE" "b", "ab"},
      {"bidi isolates", "a\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9" "b", "ab"},
      {"neighbours stay", "\xC2\xA0\xE2\x80\xA9\xE2\x81\xA5\xE2\x81\xAA", "\xC2\xA0\xE2\x80\xA9\xE2\x81\xA5\xE2\x81\xAA"},
      {"emoji and accents", "\xC3\xA9\xF0\x9F\x9A\xB2", "\xC3\xA9\xF0\x9F\x9A\xB2"},
      {"ill-formed bytes are kept for the repair later", "a\xFF\xC2" "b", "a\xFF\xC2" "b"},
  };
  // The case name is printed on failure, since the loop runs all rows inside one test.
  for (const auto& c : cases) EXPECT_EQ(without_control_characters(c.text), c.kept) << c.name;
}

}  // namespace
}  // namespace velomir::url
