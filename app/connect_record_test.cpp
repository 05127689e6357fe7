#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/connect.hpp"
#include "config/acl/app_permissions.hpp"
#include "shell/acl/registry.hpp"

namespace velomir::app {
namespace {

ServerOrigins server_at(const std::string& base, std::vector<std::string> origins) {
  return ServerOrigins{url::parse(base + "/app/").value(), std::move(origins)};
}

Allowed::Origins origins_of(Allowed& allowed) {
  return allowed.with_origins([](const Allowed::Origins& origins) { return origins; }).value_or(Allowed::Origins{"<poisoned>"});
}

// A real registry with the app's permissions; a window that records where it was sent.
class RecordConnection : public ::testing::Test {
 protected:
  ConnectionTarget target() {
    return ConnectionTarget{
        allowed,
        [this](const shell::acl::Capability& capability) {
          ++capabilities_added;
          return registry.add_capability(capability);
        },
        [this](const url::Url& address) -> std::optional<Result<void>> {
          if (!window_exists) return std::nullopt;
          navigations.push_back(address.href());
          return Result<void>();
        }};
  }

  bool server_page_may(const std::string& command, const std::string& origin) {
    return registry.check(command, "main", "main", origin).ok();
  }

  Allowed allowed;
  shell::acl::PermissionRegistry registry{config::permission_catalogue(), config::builtin_grants(),
                                          "velomir://localhost"};
  int capabilities_added = 0;
  bool window_exists = true;
  std::vector<std::string> navigations;
};

TEST_F(RecordConnection, FirstConnectionGrantsTheServerAndNavigates) {
  ASSERT_FALSE(server_page_may("notify", "https://app.example"));
  ASSERT_TRUE(record_connection(server_at("https://app.example/base", {"https://app.example", "https://login.example"}),
                                target()));
  EXPECT_EQ(origins_of(allowed), (Allowed::Origins{"https://app.example", "https://login.example"}));
  EXPECT_EQ(navigations, std::vector<std::string>{"https://app.example/base/app/"});
  for (const char* command : {"enable_notifications", "notify", "print_page"}) {
    EXPECT_TRUE(server_page_may(command, "https://app.example")) << command;
    EXPECT_TRUE(server_page_may(command, "velomir://localhost")) << command;
    EXPECT_FALSE(server_page_may(command, "https://login.example")) << command;
  }
  EXPECT_FALSE(server_page_may("connect", "https://app.example"));
}

TEST_F(RecordConnection, LaterConnectionsReplaceOriginsButGrantNothingNew) {
  ASSERT_TRUE(record_connection(server_at("https://one.example", {"https://one.example"}), target()));
  ASSERT_TRUE(record_connection(server_at("https://two.example", {"https://two.example"}), target()));
  EXPECT_EQ(capabilities_added, 1);
  EXPECT_EQ(origins_of(allowed), Allowed::Origins{"https://two.example"});
  EXPECT_TRUE(server_page_may("notify", "https://one.example"));  // the first grant stays
  EXPECT_FALSE(server_page_may("notify", "https://two.example"));
  EXPECT_EQ(navigations.size(), 2u);
}

// Calls are not serialised: however they interleave, only one takes itself for the
// process's first connection, so the capability is registered once and no call fails.
TEST_F(RecordConnection, ConcurrentFirstConnectionsRegisterTheCapabilityOnce) {
  std::atomic<int> added{0};
  std::atomic<int> failed{0};
  std::mutex navigations_mutex;
  ConnectionTarget shared{
      allowed,
      [&](const shell::acl::Capability& capability) {
        ++added;
        return registry.add_capability(capability);
      },
      [&](const url::Url& address) -> std::optional<Result<void>> {
        std::lock_guard lock(navigations_mutex);
        navigations.push_back(address.href());
        return Result<void>();
      }};
  std::vector<std::thread> calls;
  for (int i = 0; i < 8; ++i) {
    calls.emplace_back([&] {
      if (!record_connection(server_at("https://app.example", {"https://app.example"}), shared)) ++failed;
    });
  }
  for (auto& call : calls) call.join();
  EXPECT_EQ(added.load(), 1);
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(navigations.size(), 8u);
  EXPECT_TRUE(server_page_may("notify", "https://app.example"));
}

TEST_F(RecordConnection, NoWindowAfterOriginsWereReplaced) {
  window_exists = false;
  Result<void> result = record_connection(server_at("https://app.example", {"https://app.example"}), target());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "no window");
  EXPECT_EQ(origins_of(allowed), Allowed::Origins{"https://app.example"});
  EXPECT_EQ(capabilities_added, 1);
}

TEST_F(RecordConnection, RefusedCapabilityChangesNothing) {
  shell::acl::PermissionRegistry empty({}, {}, "velomir://localhost");
  ConnectionTarget refusing = target();
  refusing.add_capability = [&](const shell::acl::Capability& capability) { return empty.add_capability(capability); };
  Result<void> result = record_connection(server_at("https://app.example", {"https://app.example"}), refusing);
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().message.empty());
  EXPECT_TRUE(origins_of(allowed).empty());
  EXPECT_TRUE(navigations.empty());
}

TEST_F(RecordConnection, PoisonedRecordStillNavigatesWithoutGranting) {
  try {
    (void)allowed.with_origins([](Allowed::Origins&) -> bool { throw std::runtime_error("x"); });
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(record_connection(server_at("https://app.example", {"https://app.example"}), target()));
  EXPECT_EQ(capabilities_added, 0);
  EXPECT_TRUE(allowed.poisoned());
  EXPECT_EQ(navigations, std::vector<std::string>{"https://app.example/app/"});
}

TEST_F(RecordConnection, ResumesAFailedPageOnlyOfTheNewConnection) {
  const struct {
    const char* resume;
    const char* destination;
  } cases[] = {
      {"https://app.example/app/match/7?tab=live#score", "https://app.example/app/match/7?tab=live#score"},
      {"https://login.example/auth", "https://login.example/auth"},
      {"https://old.example/app/", "https://app.example/app/"},
      {"http://app.example/app/", "https://app.example/app/"},
      {"blob:https://app.example/0a1b", "https://app.example/app/"},
      {"data:text/html,hi", "https://app.example/app/"},
      {"velomir://localhost/index.html", "https://app.example/app/"},
  };
  for (const auto& c : cases) {
    navigations.clear();
    ASSERT_TRUE(record_connection(server_at("https://app.example", {"https://app.example", "https://login.example"}),
                                  target(), url::parse(c.resume).value()))
        << c.resume;
    EXPECT_EQ(navigations, std::vector<std::string>{c.destination}) << c.resume;
  }
}

}  // namespace
}  // namespace velomir::app
