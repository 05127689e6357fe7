#include "shell/acl/resolver.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "shell/acl/acl_test_catalogue.hpp"

namespace velomir::shell::acl {
namespace {

Capability capability(std::vector<std::string> permissions) {
  Capability cap;
  cap.identifier = "test";
  cap.windows = {"main"};
  for (auto& id : permissions) cap.permissions.push_back({std::move(id), std::nullopt});
  return cap;
}

std::vector<std::string> keys(const GrantTable& table) {
  std::vector<std::string> out;
  for (const auto& [key, grants] : table) out.push_back(key);
  return out;
}

// Which command keys each kind of reference reaches.
struct ReferenceCase {
  const char* reference;
  std::vector<std::string> allowed_keys;
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.reference; }

class ReferenceTest : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceTest, ReachesItsCommands) {
  const ReferenceCase& c = GetParam();
  ResolvedGrants grants;
  auto resolved =
      resolve_capability(testing_catalogue::make(), capability({c.reference}), grants);
  ASSERT_TRUE(resolved.ok()) << resolved.error().message;
  EXPECT_EQ(keys(grants.allowed_commands), c.allowed_keys);
  EXPECT_TRUE(grants.denied_commands.empty());
}

INSTANTIATE_TEST_SUITE_P(
    References, ReferenceTest,
    testing::Values(
        // A bare identifier belongs to the application: its plain command name.
        ReferenceCase{"allow-notify", {"notify"}},
        // The application's entry by its owner name, too.
        ReferenceCase{"__app__:allow-connect", {"connect"}},
        // The same identifier qualified by a service is that service's command.
        ReferenceCase{"notification:allow-notify", {"plugin:notification|notify"}},
        // A default set; its bare members belong to the set's owner.
        ReferenceCase{"notification:default",
                      {"plugin:notification|notify", "plugin:notification|request_permission"}},
        ReferenceCase{"opener:default", {"plugin:opener|open_url"}},
        // The owner is everything before the last ':'.
        ReferenceCase{"core:window:allow-close", {"plugin:core:window|close"}},
        ReferenceCase{"core:window:basics", {"plugin:core:window|title"}},
        // Sets within sets, across owners.
        ReferenceCase{"core:default",
                      {"plugin:core:window|close", "plugin:core:window|title",
                       "plugin:notification|notify",
                       "plugin:notification|request_permission"}}));

class UnknownReferenceTest : public testing::TestWithParam<const char*> {};

TEST_P(UnknownReferenceTest, FailsAndAddsNothing) {
  ResolvedGrants grants;
  ASSERT_TRUE(resolve_capability(testing_catalogue::make(), capability({"allow-connect"}),
                                 grants)
                  .ok());
  const ResolvedGrants before = grants;
  // The unknown reference comes after a good one: that one must not be added either.
  auto resolved = resolve_capability(testing_catalogue::make(),
                                     capability({"allow-notify", GetParam()}), grants);
  ASSERT_FALSE(resolved.ok());
  EXPECT_NE(resolved.error().message.find(GetParam()), std::string::npos)
      << resolved.error().message;
  EXPECT_EQ(grants, before);
}

INSTANTIATE_TEST_SUITE_P(References, UnknownReferenceTest,
                         testing::Values("allow-nothing", "default", "", "nobody:allow-notify",
                                         "notification:", "notification:allow-connect",
                                         "core:allow-close", "window:allow-close",
                                         "core:window:default:allow-close", "Allow-Notify"));

TEST(Resolver, PermissionSetCycleFails) {
  Catalogue catalogue = testing_catalogue::make();
  auto& entry = catalogue.entries["loop"];
  testing_catalogue::add(entry, PermissionSet{"a", {"b"}});
  testing_catalogue::add(entry, PermissionSet{"b", {"loop:a"}});
  ResolvedGrants grants;
  auto resolved = resolve_capability(catalogue, capability({"loop:a"}), grants);
  ASSERT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.error().message, "capability test: permission set loop:a contains itself");
  EXPECT_EQ(grants, ResolvedGrants{});
}

TEST(Resolver, ASetNamedTwiceIsNoCycle) {
  Catalogue catalogue = testing_catalogue::make();
  auto& entry = catalogue.entries["twice"];
  testing_catalogue::add(entry, testing_catalogue::allow("allow-x", "x"));
  testing_catalogue::add(entry, PermissionSet{"inner", {"allow-x"}});
  testing_catalogue::add(entry, PermissionSet{"outer", {"inner", "inner"}});
  ResolvedGrants grants;
  ASSERT_TRUE(resolve_capability(catalogue, capability({"twice:outer"}), grants).ok());
  EXPECT_EQ(grants.allowed_commands["plugin:twice|x"].size(), 2u);
}

TEST(Resolver, OneGrantPerContextLocalFirstThenPatternsInOrder) {
  Capability cap = capability({"allow-notify", "deny-print-page"});
  cap.remote_urls = {"https://a.example/*", "http://127.0.0.1:8080/*"};
  cap.windows = {"main", "aux-*"};
  cap.webviews = {"view"};
  ResolvedGrants grants;
  ASSERT_TRUE(resolve_capability(testing_catalogue::make(), cap, grants).ok());

  for (const GrantTable* table : {&grants.allowed_commands, &grants.denied_commands}) {
    ASSERT_EQ(table->size(), 1u);
    const auto& list = table->begin()->second;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].is_local());
    ASSERT_FALSE(list[1].is_local());
    EXPECT_EQ(list[1].remote->pattern_text, "https://a.example/*");
    ASSERT_FALSE(list[2].is_local());
    EXPECT_EQ(list[2].remote->pattern_text, "http://127.0.0.1:8080/*");
    for (const auto& grant : list) {
      EXPECT_EQ(grant.windows, cap.windows);
      EXPECT_EQ(grant.webviews, cap.webviews);
      EXPECT_FALSE(grant.scope.has_value());
    }
  }
  EXPECT_EQ(keys(grants.allowed_commands), std::vector<std::string>{"notify"});
  EXPECT_EQ(keys(grants.denied_commands), std::vector<std::string>{"print_page"});
  EXPECT_TRUE(grants.command_scopes.empty());
  EXPECT_TRUE(grants.global_scopes.empty());
}

TEST(Resolver, RemoteOnlyCapabilityHasNoLocalGrant) {
  Capability cap = capability({"allow-notify"});
  cap.local = false;
  cap.remote_urls = {"https://a.example/*"};
  ResolvedGrants grants;
  ASSERT_TRUE(resolve_capability(testing_catalogue::make(), cap, grants).ok());
  ASSERT_EQ(grants.allowed_commands["notify"].size(), 1u);
  EXPECT_FALSE(grants.allowed_commands["notify"][0].is_local());
}

TEST(Resolver, GrantsOnlyAccumulate) {
  Capability first = capability({"allow-connect"});
  Capability second = capability({"allow-connect", "allow-notify"});
  second.remote_urls = {"https://a.example/*"};
  ResolvedGrants grants;
  ASSERT_TRUE(resolve_capability(testing_catalogue::make(), first, grants).ok());
  const Grant original = grants.allowed_commands["connect"][0];
  ASSERT_TRUE(resolve_capability(testing_catalogue::make(), second, grants).ok());
  ASSERT_EQ(grants.allowed_commands["connect"].size(), 3u);
  EXPECT_EQ(grants.allowed_commands["connect"][0], original);
  EXPECT_EQ(grants.allowed_commands["notify"].size(), 2u);
}

TEST(Resolver, InvalidUrlPatternFailsWithItsReasonAndAddsNothing) {
  Capability cap = capability({"allow-notify"});
  cap.remote_urls = {"https://a.example/*", "https://b.example/(unclosed"};
  ResolvedGrants grants;
  auto resolved = resolve_capability(testing_catalogue::make(), cap, grants);
  ASSERT_FALSE(resolved.ok());
  const std::string prefix =
      "invalid URL pattern for remote URL https://b.example/(unclosed: ";
  EXPECT_EQ(resolved.error().message.substr(0, prefix.size()), prefix);
  EXPECT_GT(resolved.error().message.size(), prefix.size()) << "the reason is missing";
  EXPECT_EQ(grants, ResolvedGrants{});
}

TEST(Resolver, ScopeOfAPermissionWithoutCommandsIsGlobalToItsOwner) {
  ResolvedGrants grants;
  ASSERT_TRUE(
      resolve_capability(testing_catalogue::make(), capability({"opener:default"}), grants)
          .ok());
  ASSERT_EQ(grants.global_scopes.count("opener"), 1u);
  const ScopeEntries& scope = grants.global_scopes["opener"];
  ASSERT_EQ(scope.allow.size(), 2u);
  EXPECT_EQ(scope.allow[0]["url"], "mailto:*");
  EXPECT_EQ(scope.allow[1]["url"], "https://*");
  EXPECT_TRUE(scope.deny.empty());
  EXPECT_TRUE(grants.command_scopes.empty());
  EXPECT_FALSE(grants.allowed_commands["plugin:opener|open_url"][0].scope.has_value());
}

TEST(Resolver, ScopedReferenceGetsACommandScopeWithFreshIds) {
  Catalogue catalogue = testing_catalogue::make();
  ScopeEntries own;
  own.allow = {nlohmann::json("own")};
  catalogue.entries["scoped"].permissions.emplace(
      "allow-x", Permission{"allow-x", {"x"}, {"y"}, own, std::nullopt});

  Capability cap = capability({});
  ScopeEntries extra;
  extra.deny = {nlohmann::json("extra")};
  cap.permissions = {{"scoped:allow-x", extra}, {"allow-notify", std::nullopt}};
  cap.remote_urls = {"https://a.example/*"};

  ResolvedGrants grants;
  ASSERT_TRUE(resolve_capability(catalogue, cap, grants).ok());
  ASSERT_TRUE(resolve_capability(catalogue, cap, grants).ok());

  ASSERT_EQ(grants.command_scopes.size(), 2u);
  for (ScopeId id : {ScopeId{1}, ScopeId{2}}) {
    ASSERT_EQ(grants.command_scopes.count(id), 1u);
    EXPECT_EQ(grants.command_scopes[id].allow, std::vector<nlohmann::json>{"own"});
    EXPECT_EQ(grants.command_scopes[id].deny, std::vector<nlohmann::json>{"extra"});
  }
  // Each resolution's grants refer to its own scope, allowed and denied alike.
  const auto& allowed = grants.allowed_commands["plugin:scoped|x"];
  const auto& denied = grants.denied_commands["plugin:scoped|y"];
  ASSERT_EQ(allowed.size(), 4u);
  ASSERT_EQ(denied.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(allowed[i].scope, ScopeId{i < 2 ? 1u : 2u});
    EXPECT_EQ(denied[i].scope, allowed[i].scope);
  }
  for (const auto& grant : grants.allowed_commands["notify"]) {
    EXPECT_FALSE(grant.scope.has_value());
  }
}

TEST(Resolver, PlatformRestrictions) {
  Catalogue catalogue = testing_catalogue::make();
  catalogue.entries[std::string(kAppOwner)].permissions.at("allow-print-page").platforms =
      std::vector<std::string>{"windows"};

  ResolvedGrants grants;
  Capability cap = capability({"allow-notify", "allow-print-page"});
  ASSERT_TRUE(resolve_capability(catalogue, cap, grants, "linux").ok());
  EXPECT_EQ(keys(grants.allowed_commands), std::vector<std::string>{"notify"});

  ResolvedGrants on_windows;
  ASSERT_TRUE(resolve_capability(catalogue, cap, on_windows, "windows").ok());
  EXPECT_EQ(keys(on_windows.allowed_commands),
            (std::vector<std::string>{"notify", "print_page"}));

  // A capability for other platforms adds nothing, but its identifiers must still exist.
  ResolvedGrants elsewhere;
  cap.platforms = std::vector<std::string>{"windows"};
  ASSERT_TRUE(resolve_capability(catalogue, cap, elsewhere, "linux").ok());
  EXPECT_EQ(elsewhere, ResolvedGrants{});
  cap.permissions.push_back({"allow-nothing", std::nullopt});
  EXPECT_FALSE(resolve_capability(catalogue, cap, elsewhere, "linux").ok());
}

}  // namespace
}  // namespace velomir::shell::acl
