#include "demo/demo_options.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velomir::demo {
namespace {

struct OptionsCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::vector<std::string> arguments;
  std::optional<DemoOptions> expected;  // nullopt: an error
};

DemoOptions with(std::string host, int port, std::string issuer, int status = 200) {
  DemoOptions options;
  options.host = std::move(host);
  options.port = port;
  options.issuer = std::move(issuer);
  options.config_status = status;
  return options;
}

class DemoOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(DemoOptionsTest, Parses) {
  const OptionsCase& c = GetParam();
  Result<DemoOptions> result =
      parse_demo_options(c.arguments, [&](const char* name) -> std::optional<std::string> {
        auto found = c.environment.find(name);
        if (found == c.environment.end()) return std::nullopt;
        return found->second;
      });
  if (!c.expected) {
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.error().message.empty());
    return;
  }
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->host, c.expected->host);
  EXPECT_EQ(result->port, c.expected->port);
  EXPECT_EQ(result->issuer, c.expected->issuer);
  EXPECT_EQ(result->config_status, c.expected->config_status);
}

const std::string kIssuer = "https://login.velomir.test";

INSTANTIATE_TEST_SUITE_P(
    Cases, DemoOptionsTest,
    testing::Values(
        OptionsCase{"Defaults", {}, {}, with("127.0.0.1", 0, kIssuer)},
        OptionsCase{"Arguments",
                    {},
                    {"--host", "::1", "--port", "8080", "--issuer", "https://id.test/x"},
                    with("::1", 8080, "https://id.test/x")},
        OptionsCase{"Environment",
                    {{"VELOMIR_DEMO_HOST", "0.0.0.0"},
                     {"VELOMIR_DEMO_PORT", "9000"},
                     {"VELOMIR_DEMO_ISSUER", "http://plain.test"}},
                    {},
                    with("0.0.0.0", 9000, "http://plain.test")},
        OptionsCase{"ArgumentsWin",
                    {{"VELOMIR_DEMO_PORT", "9000"}},
                    {"--port", "0"},
                    with("127.0.0.1", 0, kIssuer)},
        OptionsCase{"NoIssuer", {}, {"--issuer", ""}, with("127.0.0.1", 0, "")},
        OptionsCase{"ConfigStatus", {}, {"--config-status", "503"},
                    with("127.0.0.1", 0, kIssuer, 503)},
        OptionsCase{"PortTooLarge", {}, {"--port", "65536"}, std::nullopt},
        OptionsCase{"PortNotANumber", {}, {"--port", "80a"}, std::nullopt},
        OptionsCase{"BadEnvironmentPort", {{"VELOMIR_DEMO_PORT", "x"}}, {}, std::nullopt},
        OptionsCase{"StatusOutOfRange", {}, {"--config-status", "99"}, std::nullopt},
        OptionsCase{"MissingValue", {}, {"--port"}, std::nullopt},
        OptionsCase{"UnknownFlag", {}, {"--verbose"}, std::nullopt},
        OptionsCase{"EmptyHost", {}, {"--host", ""}, std::nullopt}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

TEST(DemoOptions, Help) {
  Result<DemoOptions> result =
      parse_demo_options({"--help"}, [](const char*) { return std::nullopt; });
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result->help);
}

}  // namespace
}  // namespace velomir::demo
