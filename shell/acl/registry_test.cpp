#include "shell/acl/registry.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "shell/acl/acl_test_catalogue.hpp"

namespace velomir::shell::acl {
namespace {

constexpr const char* kBuiltinOrigin = "velomir://localhost";
constexpr const char* kServerOrigin = "http://127.0.0.1:8080";

// The built-in grant table: connect for the built-in pages of "main".
ResolvedGrants builtin_grants() {
  ResolvedGrants grants;
  grants.allowed_commands["connect"].push_back(Grant{std::nullopt, {"main"}, {}, std::nullopt});
  return grants;
}

Capability server_capability(const std::string& origin) {
  Capability cap;
  cap.identifier = "velomir-server";
  cap.remote_urls = {origin + "/*"};
  cap.windows = {"main"};
  for (const char* id : {"allow-enable-notifications", "allow-notify", "allow-print-page"}) {
    cap.permissions.push_back({id, std::nullopt});
  }
  return cap;
}

std::unique_ptr<PermissionRegistry> make_registry() {
  return std::make_unique<PermissionRegistry>(testing_catalogue::make(), builtin_grants(),
                                              kBuiltinOrigin);
}

struct CallCase {
  const char* what;
  const char* key;
  const char* window;
  const char* webview;
  const char* origin;
  bool before_server;  // allowed with the built-in grants only
  bool after_server;   // allowed once the server capability is added
};

void PrintTo(const CallCase& c, std::ostream* out) {
  *out << c.what << ": " << c.key << " from " << c.origin << " in " << c.window << "/"
       << c.webview;
}

std::string case_name(const testing::TestParamInfo<CallCase>& info) {
  std::string name;
  for (const char* p = info.param.what; *p != '\0'; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

class RegistryCallTest : public testing::TestWithParam<CallCase> {};

void expect_decision(const PermissionRegistry& registry, const CallCase& c, bool allowed) {
  auto result = registry.check(c.key, c.window, c.webview, c.origin);
  EXPECT_EQ(result.ok(), allowed) << c.what;
  if (!result.ok()) {
    EXPECT_EQ(result.error().message, std::string("Command ") + c.key + " not allowed by ACL");
  }
}

TEST_P(RegistryCallTest, BeforeAndAfterTheServerCapability) {
  const CallCase& c = GetParam();
  auto registry = make_registry();
  expect_decision(*registry, c, c.before_server);
  ASSERT_TRUE(registry->add_capability(server_capability(kServerOrigin)).ok());
  expect_decision(*registry, c, c.after_server);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RegistryCallTest,
    testing::Values(
        // The start page: connect at once, the other commands after the server capability.
        CallCase{"start page connect", "connect", "main", "main", kBuiltinOrigin, true, true},
        CallCase{"start page notify", "notify", "main", "main", kBuiltinOrigin, false, true},
        CallCase{"start page enable_notifications", "enable_notifications", "main", "main",
                 kBuiltinOrigin, false, true},
        CallCase{"start page print_page", "print_page", "main", "main", kBuiltinOrigin, false,
                 true},
        // Server pages: never connect; the other three after the server capability.
        CallCase{"server connect", "connect", "main", "main", kServerOrigin, false, false},
        CallCase{"server notify", "notify", "main", "main", kServerOrigin, false, true},
        CallCase{"server enable_notifications", "enable_notifications", "main", "main",
                 kServerOrigin, false, true},
        CallCase{"server print_page", "print_page", "main", "main", kServerOrigin, false,
                 true},
        // Other hosts, ports and schemes than the server's.
        CallCase{"other host", "notify", "main", "main", "http://127.0.0.2:8080", false, false},
        CallCase{"other name for the host", "notify", "main", "main", "http://localhost:8080",
                 false, false},
        CallCase{"other port", "notify", "main", "main", "http://127.0.0.1:8081", false, false},
        CallCase{"default port", "notify", "main", "main", "http://127.0.0.1", false, false},
        CallCase{"other scheme", "notify", "main", "main", "https://127.0.0.1:8080", false,
                 false},
        CallCase{"subdomain-like host", "notify", "main", "main", "http://127.0.0.1.evil:8080",
                 false, false},
        // Other labels: the window label decides, any web-view label matches nothing here.
        CallCase{"server page in another window", "notify", "other", "other", kServerOrigin,
                 false, false},
        CallCase{"start page in another window", "connect", "other", "other", kBuiltinOrigin,
                 false, false},
        CallCase{"window label differs in case", "connect", "Main", "Main", kBuiltinOrigin,
                 false, false},
        CallCase{"window label with a suffix", "notify", "main2", "main2", kServerOrigin, false,
                 false},
        CallCase{"web view main in another window", "connect", "other", "main", kBuiltinOrigin,
                 false, false},
        CallCase{"window main with another web view", "connect", "main", "other",
                 kBuiltinOrigin, true, true},
        // Commands of the shell's services and plug-ins are granted by nobody.
        CallCase{"opener link handler", "plugin:opener|open_url", "main", "main",
                 kBuiltinOrigin, false, false},
        CallCase{"opener from the server", "plugin:opener|open_url", "main", "main",
                 kServerOrigin, false, false},
        CallCase{"notification script notify", "plugin:notification|notify", "main", "main",
                 kServerOrigin, false, false},
        CallCase{"notification script request", "plugin:notification|request_permission",
                 "main", "main", kServerOrigin, false, false},
        CallCase{"notification script on the start page", "plugin:notification|notify",
                 "main", "main", kBuiltinOrigin, false, false},
        // Names that are not the granted ones.
        CallCase{"command name case", "Notify", "main", "main", kServerOrigin, false, false},
        CallCase{"dashed command name", "print-page", "main", "main", kServerOrigin, false,
                 false},
        CallCase{"unknown command", "exit", "main", "main", kBuiltinOrigin, false, false},
        // Origins that are neither the built-in one nor a tuple origin.
        CallCase{"null origin connect", "connect", "main", "main", "null", false, false},
        CallCase{"null origin notify", "notify", "main", "main", "null", false, false},
        CallCase{"empty origin", "connect", "main", "main", "", false, false},
        CallCase{"look-alike host", "connect", "main", "main", "velomir://localhost.evil",
                 false, false},
        CallCase{"look-alike host notify", "notify", "main", "main",
                 "velomir://localhost.evil", false, false},
        CallCase{"built-in origin with a port", "connect", "main", "main",
                 "velomir://localhost:1", false, false},
        CallCase{"built-in origin with a slash", "connect", "main", "main",
                 "velomir://localhost/", false, false},
        CallCase{"built-in origin in capitals", "connect", "main", "main",
                 "VELOMIR://LOCALHOST", false, false},
        CallCase{"garbage origin", "notify", "main", "main", "http://[", false, false}),
    case_name);

TEST(Registry, ServerCapabilityAddsALocalAndARemoteGrantPerCommand) {
  auto registry = make_registry();
  ASSERT_TRUE(registry->add_capability(server_capability(kServerOrigin)).ok());
  ResolvedGrants grants = registry->grants();

  EXPECT_EQ(grants.allowed_commands["connect"], builtin_grants().allowed_commands["connect"]);
  for (const char* command : {"enable_notifications", "notify", "print_page"}) {
    const auto& list = grants.allowed_commands[command];
    ASSERT_EQ(list.size(), 2u) << command;
    EXPECT_TRUE(list[0].is_local());
    ASSERT_FALSE(list[1].is_local());
    EXPECT_EQ(list[1].remote->pattern_text, "http://127.0.0.1:8080/*");
    for (const auto& grant : list) {
      EXPECT_EQ(grant.windows, std::vector<std::string>{"main"});
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_FALSE(grant.scope.has_value());
    }
  }
  EXPECT_EQ(grants.allowed_commands.size(), 4u);
  EXPECT_TRUE(grants.denied_commands.empty());
  EXPECT_TRUE(grants.command_scopes.empty());
  EXPECT_TRUE(grants.global_scopes.empty());
}

TEST(Registry, AuthorizeReturnsOnlyTheGrantsThatCoverTheCaller) {
  auto registry = make_registry();
  ASSERT_TRUE(registry->add_capability(server_capability(kServerOrigin)).ok());
  auto remote = registry->authorize("notify", "main", "main", kServerOrigin);
  ASSERT_TRUE(remote.ok());
  ASSERT_EQ(remote->size(), 1u);
  EXPECT_EQ((*remote)[0].remote->pattern_text, "http://127.0.0.1:8080/*");
  auto local = registry->authorize("notify", "main", "main", kBuiltinOrigin);
  ASSERT_TRUE(local.ok());
  ASSERT_EQ(local->size(), 1u);
  EXPECT_TRUE((*local)[0].is_local());
}

TEST(Registry, HttpsServerWithTheDefaultPort) {
  auto registry = make_registry();
  ASSERT_TRUE(registry->add_capability(server_capability("https://app.example.nl")).ok());
  EXPECT_TRUE(registry->check("notify", "main", "main", "https://app.example.nl").ok());
  EXPECT_FALSE(registry->check("notify", "main", "main", "https://app.example.nl:8443").ok());
  EXPECT_FALSE(registry->check("notify", "main", "main", "http://app.example.nl").ok());
  EXPECT_FALSE(registry->check("notify", "main", "main", "https://evil.app.example.nl").ok());
  EXPECT_FALSE(registry->check("notify", "main", "main", "https://app.example.nl.evil").ok());
}

TEST(Registry, DenyPermissionsExistButNobodyGrantsThem) {
  Catalogue catalogue = testing_catalogue::make();
  for (const char* id :
       {"deny-connect", "deny-enable-notifications", "deny-notify", "deny-print-page"}) {
    EXPECT_EQ(catalogue.entries[std::string(kAppOwner)].permissions.count(id), 1u) << id;
  }
  auto registry = make_registry();
  ASSERT_TRUE(registry->add_capability(server_capability(kServerOrigin)).ok());
  EXPECT_TRUE(registry->grants().denied_commands.empty());
}

TEST(Registry, DenialsComeFirst) {
  auto registry = make_registry();
  ASSERT_TRUE(registry->add_capability(server_capability(kServerOrigin)).ok());
  Capability deny;
  deny.identifier = "deny-remote-notify";
  deny.local = false;
  deny.remote_urls = {std::string(kServerOrigin) + "/*"};
  deny.windows = {"main"};
  deny.permissions = {{"deny-notify", std::nullopt}};
  ASSERT_TRUE(registry->add_capability(deny).ok());

  auto refused = registry->check("notify", "main", "main", kServerOrigin);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Command notify not allowed by ACL");
  // The denial covers server pages only: the start page keeps its allowance.
  EXPECT_TRUE(registry->check("notify", "main", "main", kBuiltinOrigin).ok());
  EXPECT_TRUE(registry->check("print_page", "main", "main", kServerOrigin).ok());
}

TEST(Registry, UnknownIdentifierFailsTheWholeAdditionAndAddsNothing) {
  auto registry = make_registry();
  const ResolvedGrants before = registry->grants();
  Capability cap = server_capability(kServerOrigin);
  cap.permissions.push_back({"allow-open-the-pod-bay-doors", std::nullopt});
  auto added = registry->add_capability(cap);
  ASSERT_FALSE(added.ok());
  EXPECT_NE(added.error().message.find("allow-open-the-pod-bay-doors"), std::string::npos);
  EXPECT_EQ(registry->grants(), before);
  EXPECT_FALSE(registry->check("notify", "main", "main", kServerOrigin).ok());
  // The registry is still usable: the correct capability goes in afterwards.
  ASSERT_TRUE(registry->add_capability(server_capability(kServerOrigin)).ok());
  EXPECT_TRUE(registry->check("notify", "main", "main", kServerOrigin).ok());
}

TEST(Registry, InvalidPatternFailsTheAddition) {
  auto registry = make_registry();
  const ResolvedGrants before = registry->grants();
  Capability cap = server_capability(kServerOrigin);
  cap.remote_urls = {"http://127.0.0.1:8080/(*"};
  auto added = registry->add_capability(cap);
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().message.rfind("invalid URL pattern for remote URL "
                                        "http://127.0.0.1:8080/(*: ",
                                        0),
            0u)
      << added.error().message;
  EXPECT_EQ(registry->grants(), before);
}

TEST(Registry, ServiceCapabilitiesResolveThroughQualifiedAndDefaultReferences) {
  auto registry = make_registry();
  Capability cap;
  cap.identifier = "services";
  cap.windows = {"main"};
  cap.permissions = {{"notification:default", std::nullopt},
                     {"opener:allow-open-url", std::nullopt}};
  ASSERT_TRUE(registry->add_capability(cap).ok());
  for (const char* key : {"plugin:notification|notify", "plugin:notification|request_permission",
                          "plugin:opener|open_url"}) {
    EXPECT_TRUE(registry->check(key, "main", "main", kBuiltinOrigin).ok()) << key;
    EXPECT_FALSE(registry->check(key, "main", "main", kServerOrigin).ok()) << key;
  }
  // The application's own notify is a different command.
  EXPECT_FALSE(registry->check("notify", "main", "main", kBuiltinOrigin).ok());
}

// A scope only restricts when the command reads it. The commands the bridge dispatches
// read none, so check() refuses a call that only scoped grants allow; authorize() hands
// the scope to a command that would enforce it.
TEST(Registry, ScopedGrantsAloneDoNotPassCheck) {
  auto registry = make_registry();
  ScopeEntries mail_only;
  mail_only.allow = {testing_catalogue::url_entry("mailto:*")};
  Capability scoped;
  scoped.identifier = "scoped-opener";
  scoped.windows = {"main"};
  scoped.permissions = {{"opener:allow-open-url", mail_only}};
  ASSERT_TRUE(registry->add_capability(scoped).ok());

  Result<void> checked = registry->check("plugin:opener|open_url", "main", "main", kBuiltinOrigin);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().message, "Command plugin:opener|open_url not allowed by ACL");
  EXPECT_EQ(checked.error().code, ErrorCode::kNotAllowed);
  auto authorized = registry->authorize("plugin:opener|open_url", "main", "main", kBuiltinOrigin);
  ASSERT_TRUE(authorized.ok());
  ASSERT_EQ(authorized->size(), 1u);
  ASSERT_TRUE((*authorized)[0].scope.has_value());
  EXPECT_EQ(registry->grants().command_scopes.at(*(*authorized)[0].scope), mail_only);

  // An unscoped grant for the same caller allows the call outright.
  Capability plain = scoped;
  plain.identifier = "plain-opener";
  plain.permissions = {{"opener:allow-open-url", std::nullopt}};
  ASSERT_TRUE(registry->add_capability(plain).ok());
  EXPECT_TRUE(registry->check("plugin:opener|open_url", "main", "main", kBuiltinOrigin).ok());
}

TEST(Registry, WebViewGlobCoversAnyWindow) {
  auto registry = make_registry();
  Capability cap;
  cap.identifier = "views";
  cap.windows = {};
  cap.webviews = {"panel-*"};
  cap.permissions = {{"allow-print-page", std::nullopt}};
  ASSERT_TRUE(registry->add_capability(cap).ok());
  EXPECT_TRUE(registry->check("print_page", "any", "panel-1", kBuiltinOrigin).ok());
  EXPECT_FALSE(registry->check("print_page", "panel-1", "main", kBuiltinOrigin).ok());
}

TEST(Registry, ConcurrentAdditionsAllLand) {
  auto registry = make_registry();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&registry, i] {
      std::string origin = "http://127.0.0." + std::to_string(i + 1) + ":8080";
      EXPECT_TRUE(registry->add_capability(server_capability(origin)).ok());
      EXPECT_TRUE(registry->check("notify", "main", "main", origin).ok());
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(registry->grants().allowed_commands["notify"].size(), 8u);
}

}  // namespace
}  // namespace velomir::shell::acl
