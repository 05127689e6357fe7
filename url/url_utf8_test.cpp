#include "url/url_utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velomir::url {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::string repaired;
};

class Utf8TextTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8TextTest, RepairsAndValidates) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(to_valid_utf8(c.bytes), c.repaired);
  EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.repaired);
}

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

}  // namespace
}  // namespace velomir::url
