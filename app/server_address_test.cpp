#include "app/server_address.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velomir::app {
namespace {

struct AddressCase {
  const char* name;
  std::optional<std::string> variable;
  std::string base;  // "<default>" stands for the built-in default
};

class ServerBaseAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(ServerBaseAddressTest, FollowsTheVariable) {
  const AddressCase& c = GetParam();
  const std::string expected =
      c.base == "<default>" ? std::string(default_server_address()) : c.base;
  EXPECT_EQ(server_base_address(c.variable), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerBaseAddressTest,
    testing::Values(
        AddressCase{"Unset", std::nullopt, "<default>"},
        AddressCase{"InvalidUtf8", std::string("https://caf\xE9.nl"), "<default>"},
        AddressCase{"Surrogate", std::string("http://\xED\xA0\x80"), "<default>"},
        AddressCase{"Plain", std::string("https://a.test"), "https://a.test"},
        AddressCase{"OneTrailingSlash", std::string("https://a.test/"), "https://a.test"},
        AddressCase{"ManyTrailingSlashes", std::string("https://a.test///"), "https://a.test"},
        AddressCase{"WithPath", std::string("http://127.0.0.1:8080/club/x//"),
                    "http://127.0.0.1:8080/club/x"},
        AddressCase{"InnerSlashesKept", std::string("https://a.test//b"), "https://a.test//b"},
        AddressCase{"NoOtherTrimming", std::string(" https://a.test /"), " https://a.test "},
        AddressCase{"NotAUrlKept", std::string("not a url"), "not a url"},
        AddressCase{"NonAsciiKept", std::string("https://caf\xC3\xA9.nl/"),
                    "https://caf\xC3\xA9.nl"},
        AddressCase{"EmptyStaysEmpty", std::string(""), ""},
        AddressCase{"SlashesOnlyBecomeEmpty", std::string("///"), ""}),
    [](const testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

TEST(ServerBaseAddress, DefaultIsAnHttpsOrigin) {
  const std::string_view address = default_server_address();
  ASSERT_EQ(address.substr(0, 8), "https://");
  EXPECT_EQ(address.find('/', 8), std::string_view::npos);
  EXPECT_GT(address.size(), 8u);
}

TEST(ServerBaseAddress, ReadsTheEnvironmentOnEveryCall) {
  ASSERT_EQ(unsetenv(kServerVariable), 0);
  EXPECT_EQ(server_base_address(), default_server_address());
  ASSERT_EQ(setenv(kServerVariable, "http://127.0.0.1:9/", 1), 0);
  EXPECT_EQ(server_base_address(), "http://127.0.0.1:9");
  ASSERT_EQ(setenv(kServerVariable, "", 1), 0);
  EXPECT_EQ(server_base_address(), "");
  ASSERT_EQ(unsetenv(kServerVariable), 0);
}

TEST(ServerBaseAddress, DerivedAddressesHaveOneSlash) {
  const std::string base = server_base_address(std::string("https://a.test//"));
  EXPECT_EQ(probe_address(base), "https://a.test/api/config");
  EXPECT_EQ(web_app_address(base), "https://a.test/app/");
  EXPECT_EQ(probe_address(""), "/api/config");
  EXPECT_EQ(web_app_address("http://h/sub"), "http://h/sub/app/");
}

}  // namespace
}  // namespace velomir::app
