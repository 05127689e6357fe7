#include "config/acl/app_permissions.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/acl/registry.hpp"
#include "shell/acl/resolver.hpp"

namespace velomir::config {
namespace {

using shell::acl::Capability;
using shell::acl::Grant;
using shell::acl::PermissionRegistry;
using shell::acl::ResolvedGrants;

constexpr const char* kBuiltinOrigin = "velomir://localhost";
constexpr const char* kServerOrigin = "http://127.0.0.1:8080";

url::Origin origin_of(const std::string& text) { return url::parse(text + "/").value().origin(); }

TEST(BuiltinGrants, AreConnectForTheBuiltInPagesOfMain) {
  ResolvedGrants expected;
  expected.allowed_commands["connect"] = {Grant{std::nullopt, {"main"}, {}, std::nullopt}};
  EXPECT_EQ(builtin_grants(), expected);
  // Spelled out, for a readable failure.
  ResolvedGrants actual = builtin_grants();
  ASSERT_EQ(actual.allowed_commands.size(), 1u);
  ASSERT_EQ(actual.allowed_commands.count("connect"), 1u);
  const auto& connect = actual.allowed_commands["connect"];
  ASSERT_EQ(connect.size(), 1u);
  EXPECT_TRUE(connect[0].is_local());
  EXPECT_EQ(connect[0].windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(connect[0].webviews.empty());
  EXPECT_FALSE(connect[0].scope.has_value());
  EXPECT_TRUE(actual.denied_commands.empty());
  EXPECT_TRUE(actual.command_scopes.empty());
  EXPECT_TRUE(actual.global_scopes.empty());
}

struct AppPermissionCase {
  const char* identifier;
  std::vector<std::string> allowed;
  std::vector<std::string> denied;
};

TEST(PermissionCatalogue, ApplicationEntryHoldsTheEightPermissions) {
  const std::vector<AppPermissionCase> cases = {
      {"allow-connect", {"connect"}, {}},
      {"allow-enable-notifications", {"enable_notifications"}, {}},
      {"allow-notify", {"notify"}, {}},
      {"allow-print-page", {"print_page"}, {}},
      {"deny-connect", {}, {"connect"}},
      {"deny-enable-notifications", {}, {"enable_notifications"}},
      {"deny-notify", {}, {"notify"}},
      {"deny-print-page", {}, {"print_page"}},
  };
  const auto catalogue = permission_catalogue();
  const auto* app = catalogue.find(shell::acl::kAppOwner);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->permissions.size(), cases.size());
  EXPECT_FALSE(app->default_set.has_value());
  EXPECT_TRUE(app->permission_sets.empty());
  for (const auto& c : cases) {
    auto it = app->permissions.find(c.identifier);
    ASSERT_NE(it, app->permissions.end()) << c.identifier;
    EXPECT_EQ(it->second.identifier, c.identifier);
    EXPECT_EQ(it->second.allowed_commands, c.allowed) << c.identifier;
    EXPECT_EQ(it->second.denied_commands, c.denied) << c.identifier;
    EXPECT_FALSE(it->second.scope.has_value()) << c.identifier;
    EXPECT_FALSE(it->second.platforms.has_value()) << c.identifier;
  }
}

TEST(PermissionCatalogue, HoldsOnlyTheApplicationAndTheShellsPageCallableServices) {
  std::set<std::string> owners;
  for (const auto& [owner, entry] : permission_catalogue().entries) owners.insert(owner);
  EXPECT_EQ(owners, (std::set<std::string>{std::string(shell::acl::kAppOwner), "notification",
                                           "opener"}));
}

// What each service's default set grants, resolved as a run-time capability would be.
TEST(PermissionCatalogue, ServiceDefaultSets) {
  Capability capability;
  capability.identifier = "services";
  capability.windows = {"main"};
  capability.permissions = {{"notification:default", std::nullopt},
                            {"opener:default", std::nullopt}};
  ResolvedGrants grants;
  auto resolved = shell::acl::resolve_capability(permission_catalogue(), capability, grants);
  ASSERT_TRUE(resolved.ok()) << resolved.error().message;

  std::vector<std::string> keys;
  for (const auto& [key, list] : grants.allowed_commands) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"plugin:notification|is_permission_granted",
                                            "plugin:notification|notify",
                                            "plugin:notification|request_permission",
                                            "plugin:opener|open_url"}));
  EXPECT_TRUE(grants.denied_commands.empty());

  ASSERT_EQ(grants.global_scopes.size(), 1u);
  const auto& urls = grants.global_scopes["opener"];
  std::vector<std::string> allowed;
  for (const auto& entry : urls.allow) allowed.push_back(entry.at("url").get<std::string>());
  EXPECT_EQ(allowed, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(urls.deny.empty());

  // Each service command has its own deny permission.
  const auto catalogue = permission_catalogue();
  for (const char* id : {"deny-notify", "deny-request-permission", "deny-is-permission-granted"}) {
    EXPECT_EQ(catalogue.find("notification")->permissions.count(id), 1u) << id;
  }
  EXPECT_EQ(catalogue.find("opener")->permissions.count("deny-open-url"), 1u);
}

TEST(ServerCapability, Fields) {
  Capability capability = server_capability(origin_of("https://app.example.nl"));
  EXPECT_EQ(capability.identifier, "velomir-server");
  EXPECT_EQ(capability.description, "");
  EXPECT_TRUE(capability.local);
  EXPECT_EQ(capability.remote_urls, std::vector<std::string>{"https://app.example.nl/*"});
  EXPECT_EQ(capability.windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(capability.webviews.empty());
  EXPECT_FALSE(capability.platforms.has_value());
  std::vector<std::string> ids;
  for (const auto& reference : capability.permissions) {
    ids.push_back(reference.identifier);
    EXPECT_FALSE(reference.scope.has_value());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"allow-enable-notifications", "allow-notify",
                                           "allow-print-page"}));
}

// The server's origin becomes a pattern part by part, each part escaped: whatever the
// host holds, the grant covers that origin and no other.
TEST(ServerCapability, PatternMatchesTheServerOriginOnly) {
  struct Case {
    const char* origin;
    const char* pattern;
    std::vector<const char*> others;  // origins the grant must not cover
  };
  const std::vector<Case> cases = {
      {"https://app.example.nl", "https://app.example.nl/*",
       {"https://app.example.nl.evil", "http://app.example.nl", "https://app.example.nl:8443"}},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/*", {"http://127.0.0.1:8081", "http://127.0.0.2:8080"}},
      {"http://[::1]:8080", "http://[\\:\\:1]:8080/*",
       {"http://[::2]:8080", "http://[::1]:8081", "http://127.0.0.1:8080", "http://[::]:8080"}},
      {"https://[2001:db8::1]", "https://[2001\\:db8\\:\\:1]/*",
       {"https://[2001:db8::2]", "https://[2001:db8::1]:444"}},
      {"http://a*b.example:8080", "http://a\\*b.example:8080/*",
       {"http://ab.example:8080", "http://axyzb.example:8080", "http://a.b.example:8080"}},
      {"http://a+b.example", "http://a\\+b.example/*", {"http://aab.example", "http://aaab.example", "http://ab.example"}},
      {"http://a(b).example", "http://a\\(b\\).example/*", {"http://ab.example", "http://a.example"}},
      {"http://a{b}.example", "http://a\\{b\\}.example/*", {"http://ab.example", "http://a.example"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    const url::Origin origin = origin_of(c.origin);
    ASSERT_EQ(origin.serialize(), c.origin);
    EXPECT_EQ(server_url_pattern(origin), c.pattern);

    PermissionRegistry registry(permission_catalogue(), builtin_grants(), kBuiltinOrigin);
    ASSERT_TRUE(registry.add_capability(server_capability(origin)).ok());
    EXPECT_TRUE(registry.check("notify", "main", "main", c.origin).ok());
    for (const char* other : c.others) {
      EXPECT_FALSE(registry.check("notify", "main", "main", other).ok()) << other;
    }
  }
}

// The real data in the registry: who may call what, before and after connect succeeds.
struct CallCase {
  const char* key;
  const char* origin;
  bool before_server;
  bool after_server;
};

TEST(AppPermissions, InTheRegistry) {
  const std::vector<CallCase> cases = {
      {"connect", kBuiltinOrigin, true, true},
      {"notify", kBuiltinOrigin, false, true},
      {"enable_notifications", kBuiltinOrigin, false, true},
      {"print_page", kBuiltinOrigin, false, true},
      {"connect", kServerOrigin, false, false},
      {"notify", kServerOrigin, false, true},
      {"enable_notifications", kServerOrigin, false, true},
      {"print_page", kServerOrigin, false, true},
      {"notify", "http://127.0.0.1:8081", false, false},
      {"notify", "https://127.0.0.1:8080", false, false},
      {"notify", "null", false, false},
      {"connect", "velomir://localhost.evil", false, false},
      {"plugin:opener|open_url", kBuiltinOrigin, false, false},
      {"plugin:opener|open_url", kServerOrigin, false, false},
      {"plugin:notification|notify", kServerOrigin, false, false},
      {"plugin:notification|request_permission", kServerOrigin, false, false},
      {"plugin:notification|is_permission_granted", kServerOrigin, false, false},
  };
  PermissionRegistry registry(permission_catalogue(), builtin_grants(), kBuiltinOrigin);
  for (const auto& c : cases) {
    EXPECT_EQ(registry.check(c.key, "main", "main", c.origin).ok(), c.before_server)
        << c.key << " from " << c.origin << " before connect";
    EXPECT_FALSE(registry.check(c.key, "other", "other", c.origin).ok()) << c.key;
  }
  ASSERT_TRUE(registry.add_capability(server_capability(origin_of(kServerOrigin))).ok());
  for (const auto& c : cases) {
    EXPECT_EQ(registry.check(c.key, "main", "main", c.origin).ok(), c.after_server)
        << c.key << " from " << c.origin << " after connect";
    EXPECT_FALSE(registry.check(c.key, "other", "other", c.origin).ok()) << c.key;
  }
  EXPECT_TRUE(registry.grants().denied_commands.empty());
}

}  // namespace
}  // namespace velomir::config
