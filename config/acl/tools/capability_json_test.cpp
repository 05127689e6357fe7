#include "config/acl/tools/capability_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velomir::config::tools {
namespace {

TEST(CapabilityJson, ReadsEveryMember) {
  auto capability = capability_from_json(R"({
    "identifier": "x", "description": "d", "local": false,
    "remote_urls": ["https://a/*"], "windows": ["main"], "webviews": ["v"],
    "permissions": ["allow-connect", {"identifier": "opener:allow-open-url",
                                      "allow": [{"url": "https://*"}], "deny": ["z"]}],
    "platforms": ["linux"]
  })");
  ASSERT_TRUE(capability.ok()) << capability.error().message;
  EXPECT_EQ(capability->identifier, "x");
  EXPECT_EQ(capability->description, "d");
  EXPECT_FALSE(capability->local);
  EXPECT_EQ(capability->remote_urls, std::vector<std::string>{"https://a/*"});
  EXPECT_EQ(capability->windows, std::vector<std::string>{"main"});
  EXPECT_EQ(capability->webviews, std::vector<std::string>{"v"});
  EXPECT_EQ(capability->platforms, std::vector<std::string>{"linux"});
  ASSERT_EQ(capability->permissions.size(), 2u);
  EXPECT_EQ(capability->permissions[0].identifier, "allow-connect");
  EXPECT_FALSE(capability->permissions[0].scope.has_value());
  EXPECT_EQ(capability->permissions[1].identifier, "opener:allow-open-url");
  ASSERT_TRUE(capability->permissions[1].scope.has_value());
  EXPECT_EQ(capability->permissions[1].scope->allow.at(0).at("url"), "https://*");
  EXPECT_EQ(capability->permissions[1].scope->deny.at(0), "z");
}

TEST(CapabilityJson, Defaults) {
  auto capability = capability_from_json(R"({"identifier": "x"})");
  ASSERT_TRUE(capability.ok());
  EXPECT_TRUE(capability->local);
  EXPECT_EQ(capability->description, "");
  EXPECT_TRUE(capability->remote_urls.empty());
  EXPECT_TRUE(capability->permissions.empty());
  EXPECT_FALSE(capability->platforms.has_value());
}

struct BadCase {
  const char* json;
  const char* error;
};

TEST(CapabilityJson, RejectsMalformedFiles) {
  const BadCase cases[] = {
      {"", "not a JSON document"},
      {"{", "not a JSON document"},
      {"[]", "a capability must be a JSON object"},
      {"{}", "a capability needs a non-empty identifier"},
      {R"({"identifier": ""})", "a capability needs a non-empty identifier"},
      {R"({"identifier": 1})", "identifier must be a string"},
      {R"({"identifier": "x", "local": "yes"})", "local must be true or false"},
      {R"({"identifier": "x", "window": ["main"]})", "unknown member window in a capability"},
      {R"({"identifier": "x", "windows": "main"})", "windows must be an array of strings"},
      {R"({"identifier": "x", "windows": [1]})", "windows must be an array of strings"},
      {R"({"identifier": "x", "permissions": "allow-connect"})",
       "permissions must be an array"},
      {R"({"identifier": "x", "permissions": [1]})",
       "a permission must be a string or an object"},
      {R"({"identifier": "x", "permissions": [{"allow": []}]})",
       "a permission object needs an identifier"},
      {R"({"identifier": "x", "permissions": [{"identifier": "a", "scope": []}]})",
       "unknown member scope in a permission"},
      {R"({"identifier": "x", "permissions": [{"identifier": "a", "allow": {}}]})",
       "allow must be an array"},
  };
  for (const auto& c : cases) {
    auto capability = capability_from_json(c.json);
    ASSERT_FALSE(capability.ok()) << c.json;
    EXPECT_EQ(capability.error().message, c.error) << c.json;
  }
}

}  // namespace
}  // namespace velomir::config::tools
