#include "app/server_config.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velomir::app {
namespace {

struct IssuerCase {
  const char* name;
  std::string body;
  std::optional<std::string> issuer;
};

class IssuerFromConfigTest : public testing::TestWithParam<IssuerCase> {};

TEST_P(IssuerFromConfigTest, ReadsOnlyAStringAtOidcIssuer) {
  EXPECT_EQ(issuer_from_config(GetParam().body), GetParam().issuer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IssuerFromConfigTest,
    testing::Values(
        IssuerCase{"Plain", R"({"oidc":{"issuer":"https://login.test"}})", "https://login.test"},
        IssuerCase{"KeptUnchanged", R"({"oidc":{"issuer":" HTTP://X/ "}})", " HTTP://X/ "},
        IssuerCase{"EscapesDecoded", R"({"oidc":{"issuer":"https:\/\/l\u00e9.test"}})",
                   "https://l\xC3\xA9.test"},
        IssuerCase{"EmptyString", R"({"oidc":{"issuer":""}})", ""},
        IssuerCase{"OtherMembersIgnored",
                   R"({"name":"club","oidc":{"client":"x","issuer":"https://l.test",)"
                   R"("scopes":["a",{"issuer":"no"}]},"issuer":"https://top.test"})",
                   "https://l.test"},
        IssuerCase{"SurroundingWhitespace", " \r\n\t{\"oidc\":{\"issuer\":\"https://l\"}}\n ",
                   "https://l"},
        IssuerCase{"LastDuplicateIssuerWins",
                   R"({"oidc":{"issuer":"https://a","issuer":"https://b"}})", "https://b"},
        IssuerCase{"LastDuplicateIssuerNotString",
                   R"({"oidc":{"issuer":"https://a","issuer":7}})", std::nullopt},
        IssuerCase{"LastDuplicateOidcWins",
                   R"({"oidc":{"issuer":"https://a"},"oidc":{"x":1}})", std::nullopt},
        IssuerCase{"LaterOidcObjectCounts",
                   R"({"oidc":null,"oidc":{"issuer":"https://b"}})", "https://b"},
        IssuerCase{"IssuerNumber", R"({"oidc":{"issuer":42}})", std::nullopt},
        IssuerCase{"IssuerNull", R"({"oidc":{"issuer":null}})", std::nullopt},
        IssuerCase{"IssuerObject", R"({"oidc":{"issuer":{"url":"https://l"}}})", std::nullopt},
        IssuerCase{"IssuerArray", R"({"oidc":{"issuer":["https://l"]}})", std::nullopt},
        IssuerCase{"OidcString", R"({"oidc":"https://l"})", std::nullopt},
        IssuerCase{"OidcArray", R"({"oidc":[{"issuer":"https://l"}]})", std::nullopt},
        IssuerCase{"NestedDeeper", R"({"x":{"oidc":{"issuer":"https://l"}}})", std::nullopt},
        IssuerCase{"TopLevelArray", R"([{"oidc":{"issuer":"https://l"}}])", std::nullopt},
        IssuerCase{"NoOidc", R"({"features":[1,2,3]})", std::nullopt},
        IssuerCase{"Empty", "", std::nullopt},
        IssuerCase{"Html", "<!doctype html><title>Hi</title>", std::nullopt},
        IssuerCase{"TrailingGarbage", R"({"oidc":{"issuer":"https://l"}} x)", std::nullopt},
        IssuerCase{"Truncated", R"({"oidc":{"issuer":"https://l"})", std::nullopt},
        IssuerCase{"TwoValues", R"({"oidc":{"issuer":"https://l"}}{})", std::nullopt},
        IssuerCase{"Comment", R"({"oidc":{"issuer":"https://l"}}//c)", std::nullopt},
        IssuerCase{"ReplacementCharacterKept",
                   "{\"oidc\":{\"issuer\":\"https://\xEF\xBF\xBD\"}}", "https://\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<IssuerCase>& info) { return info.param.name; });

TEST(IssuerFromConfig, DeepNestingCostsNoDocument) {
  // Five million levels: a parsed document would need hundreds of megabytes.
  const std::size_t depth = 5'000'000;
  std::string body = R"({"oidc":{"issuer":"https://l"},"deep":)";
  body.append(depth, '[');
  body.append(depth, ']');
  body.append("}");
  EXPECT_EQ(issuer_from_config(body), "https://l");
}

}  // namespace
}  // namespace velomir::app
