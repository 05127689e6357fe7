#include "app/server_discovery.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/server_address.hpp"
#include "app/test_support/local_http_server.hpp"

namespace velomir::app {
namespace {

using velomir::test_support::LocalHttpServer;

struct DiscoveryCase {
  const char* name;
  int status;
  std::string config_body;
  std::string content_type;
  std::optional<std::vector<std::string>> origins;  // "SERVER" is the local origin
};

class DiscoverServerTest : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoverServerTest, ProbesAndListsOrigins) {
  const DiscoveryCase& c = GetParam();
  LocalHttpServer server;
  server.routes().Get("/api/config", [&](const httplib::Request&, httplib::Response& r) {
    r.status = c.status;
    if (!c.config_body.empty()) r.set_content(c.config_body, c.content_type);
  });
  server.start();

  Result<ServerOrigins> result = discover_server(server.origin());
  if (!c.origins) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "offline");
    return;
  }
  ASSERT_TRUE(result.ok()) << result.error().message;
  std::vector<std::string> expected = *c.origins;
  for (std::string& origin : expected) {
    if (origin == "SERVER") origin = server.origin();
  }
  EXPECT_EQ(result->origins, expected);
  EXPECT_EQ(result->web_app_address.href(), server.origin() + "/app/");
}

const std::vector<std::string> kServerOnly = {"SERVER"};

INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoverServerTest,
    testing::Values(
        DiscoveryCase{"HttpsIssuerElsewhere", 200,
                      R"({"oidc":{"issuer":"https://login.velomir.test/realms/c"}})",
                      "application/json",
                      std::vector<std::string>{"SERVER", "https://login.velomir.test"}},
        DiscoveryCase{"HttpIssuer", 200, R"({"oidc":{"issuer":"http://login.test"}})",
                      "application/json", kServerOnly},
        DiscoveryCase{"NumberIssuer", 200, R"({"oidc":{"issuer":443}})", "application/json",
                      kServerOnly},
        DiscoveryCase{"JsonWithoutOidc", 200, R"({"club":"VV Velomir"})", "application/json",
                      kServerOnly},
        DiscoveryCase{"Html", 200, "<!doctype html><h1>Welkom</h1>", "text/html", kServerOnly},
        DiscoveryCase{"EmptyOk", 200, "", "", kServerOnly},
        DiscoveryCase{"NoContent", 204, "", "", kServerOnly},
        DiscoveryCase{"NotFound", 404, R"({"oidc":{"issuer":"https://l.test"}})",
                      "application/json", std::nullopt},
        DiscoveryCase{"ServerError", 500, "", "", std::nullopt}),
    [](const testing::TestParamInfo<DiscoveryCase>& info) { return info.param.name; });

// The whole chain from the environment variable: trailing slashes and a path below
// which the server is mounted.
TEST(DiscoverServer, FollowsVelomirServerWithPathAndTrailingSlashes) {
  LocalHttpServer server;
  std::vector<std::string> paths;
  server.routes().Get(R"(/club/.*)", [&](const httplib::Request& request, httplib::Response& r) {
    paths.push_back(request.path);
    r.set_content(R"({"oidc":{"issuer":"https://login.test"}})", "application/json");
  });
  server.start();

  ASSERT_EQ(setenv(kServerVariable, (server.origin() + "/club//").c_str(), 1), 0);
  Result<ServerOrigins> result = discover_server(server_base_address());
  unsetenv(kServerVariable);

  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(paths, std::vector<std::string>{"/club/api/config"});
  EXPECT_EQ(result->web_app_address.href(), server.origin() + "/club/app/");
  EXPECT_EQ(result->origins, (std::vector<std::string>{server.origin(), "https://login.test"}));
}

TEST(DiscoverServer, EmptyOrSlashesOnlyVariableIsOffline) {
  for (const char* value : {"", "/", "///"}) {
    EXPECT_EQ(discover_server(server_base_address(std::string(value))).error().message,
              "offline")
        << '"' << value << '"';
  }
}

}  // namespace
}  // namespace velomir::app
