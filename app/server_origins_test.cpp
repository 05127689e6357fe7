#include "app/server_origins.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velomir::app {
namespace {

struct OriginsCase {
  const char* name;
  std::string base;
  std::optional<std::string> issuer;
  std::string web_app;               // serialized web-app address
  std::vector<std::string> origins;
};

class ServerOriginsTest : public testing::TestWithParam<OriginsCase> {};

TEST_P(ServerOriginsTest, ListsWebAppOriginThenHttpsIssuerOrigin) {
  const OriginsCase& c = GetParam();
  Result<ServerOrigins> result = server_origins(c.base, c.issuer);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->web_app_address.href(), c.web_app);
  EXPECT_EQ(result->origins, c.origins);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerOriginsTest,
    testing::Values(
        OriginsCase{"NoIssuer", "https://app.test", std::nullopt, "https://app.test/app/",
                    {"https://app.test"}},
        OriginsCase{"HttpsIssuerElsewhere", "https://app.test", "https://login.test/realms/club",
                    "https://app.test/app/", {"https://app.test", "https://login.test"}},
        OriginsCase{"PlainHttpServer", "http://127.0.0.1:8080", "https://login.test",
                    "http://127.0.0.1:8080/app/",
                    {"http://127.0.0.1:8080", "https://login.test"}},
        OriginsCase{"BaseWithPath", "http://127.0.0.1:8080/club/a", std::nullopt,
                    "http://127.0.0.1:8080/club/a/app/", {"http://127.0.0.1:8080"}},
        OriginsCase{"DefaultPortsDropped", "https://APP.test:443", "https://Login.Test:443/x",
                    "https://app.test/app/", {"https://app.test", "https://login.test"}},
        OriginsCase{"IssuerPortKept", "https://app.test", "https://login.test:8443",
                    "https://app.test/app/", {"https://app.test", "https://login.test:8443"}},
        OriginsCase{"UppercaseHttpsSchemeQualifies", "https://app.test", "HTTPS://login.test",
                    "https://app.test/app/", {"https://app.test", "https://login.test"}},
        OriginsCase{"SameOriginKeptTwice", "https://app.test", "https://app.test/auth",
                    "https://app.test/app/", {"https://app.test", "https://app.test"}},
        OriginsCase{"HttpIssuerIgnored", "https://app.test", "http://login.test",
                    "https://app.test/app/", {"https://app.test"}},
        OriginsCase{"OtherSchemeIssuerIgnored", "https://app.test", "wss://login.test",
                    "https://app.test/app/", {"https://app.test"}},
        OriginsCase{"RelativeIssuerIgnored", "https://app.test", "/auth",
                    "https://app.test/app/", {"https://app.test"}},
        OriginsCase{"UnparsableIssuerIgnored", "https://app.test", "https://[login",
                    "https://app.test/app/", {"https://app.test"}},
        OriginsCase{"EmptyIssuerIgnored", "https://app.test", "", "https://app.test/app/",
                    {"https://app.test"}}),
    [](const testing::TestParamInfo<OriginsCase>& info) { return info.param.name; });

TEST(ServerOrigins, UnparsableWebAppAddressGivesTheParserMessage) {
  for (const char* base : {"", "not a url", "https://[bad"}) {
    Result<ServerOrigins> result = server_origins(base, std::string("https://login.test"));
    ASSERT_FALSE(result.ok()) << base;
    Result<url::Url> direct = url::parse(std::string(base) + "/app/");
    ASSERT_FALSE(direct.ok()) << base;
    EXPECT_EQ(result.error().message, direct.error().message);
    EXPECT_FALSE(result.error().message.empty());
  }
}

}  // namespace
}  // namespace velomir::app
