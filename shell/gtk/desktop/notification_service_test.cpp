// NotificationService against a real dbus-daemon of the test's own and our recording
// notification server (tests/fixtures/notification_server).
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "shell/gtk/desktop/notification_service.hpp"
#include "shell/gtk/desktop/services_test_support.hpp"
#include "tests/fixtures/notification_server/notification_server_process.hpp"
#include "tests/fixtures/notification_server/private_bus_environment.hpp"
#include "tests/fixtures/notification_server/private_session_bus.hpp"
#include "tests/fixtures/notification_server/temp_dir.hpp"

namespace velomir::shell::gtk {
namespace {

using test_fixtures::Actions;
using test_fixtures::BodyMarkup;
using test_fixtures::NotificationServerProcess;
using test_fixtures::NotifyReplies;
using test_fixtures::PrivateSessionBus;
using test_fixtures::TempDir;
using testing::run_main_context_until;

constexpr const char* kAppId = "com.fennivox.velomir";
constexpr const char* kProductName = "VeloMir";

class NotificationServiceOnPrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = TempDir::create("velomir-notifications");
    ASSERT_TRUE(dir.ok()) << dir.error().message;
    dir_ = std::make_unique<TempDir>(std::move(dir.value()));
  }

  std::unique_ptr<NotificationServerProcess> start_server(const std::string& log_name, NotifyReplies replies,
                                                          BodyMarkup markup = BodyMarkup::unsupported,
                                                          Actions actions = Actions::unsupported) {
    auto server = NotificationServerProcess::start(VELOMIR_TEST_NOTIFICATION_SERVER,
                                                   g_getenv("DBUS_SESSION_BUS_ADDRESS"),
                                                   dir_->path() + "/" + log_name, replies, markup, actions);
    EXPECT_TRUE(server.ok()) << server.error().message;
    return server.ok() ? std::move(server.value()) : nullptr;
  }

  static bool wait_for_records(const NotificationServerProcess& server, std::size_t count) {
    return run_main_context_until([&] { return server.recorded().size() >= count; });
  }

  static std::vector<std::string> summaries(const NotificationServerProcess& server) {
    std::vector<std::string> result;
    for (const auto& record : server.recorded()) result.push_back(record.value("summary", "<missing>"));
    return result;
  }

  std::unique_ptr<TempDir> dir_;
};

struct ShownText {
  std::string title;
  std::string body;
};

// A daemon that shows actions gets the "default" action with every notification; a click
// on one of ours is heard with the token sent for it, once. Clicks on other
// applications' notifications, other actions and notifications already closed are not.
// The daemon's signals arrive in the order it sent them, so the clicks that must be
// ignored go first and the one that must be heard shows they were handled.
TEST_F(NotificationServiceOnPrivateBus, ADefaultActionClickOnOurNotificationIsHeardOnce) {
  auto server = start_server("clicks.log", NotifyReplies::answer, BodyMarkup::unsupported, Actions::supported);
  ASSERT_NE(server, nullptr);
  std::vector<std::string> clicks;
  NotificationService service(kAppId, kProductName, [&](const std::string& token) { clicks.push_back(token); });
  for (const char* title : {"Eerste", "Tweede", "Derde"}) ASSERT_TRUE(service.show(title, "").ok());
  ASSERT_TRUE(wait_for_records(*server, 3));
  std::vector<std::uint32_t> ids;
  for (const auto& record : server->recorded()) {
    EXPECT_EQ(record.at("actions"), nlohmann::json({"default", "Openen"}));
    ids.push_back(record.at("id").get<std::uint32_t>());
  }
  // The ids the daemon answered are known to the service once it has shown something
  // after them: a round trip of its own on the same connection.
  ASSERT_TRUE(service.show("Vierde", "").ok());
  ASSERT_TRUE(wait_for_records(*server, 4));

  ASSERT_TRUE(server->click(4711, "default", "not-ours").ok());   // another application's
  ASSERT_TRUE(server->click(ids[0], "reply", "other-action").ok());  // not the default; closes it
  ASSERT_TRUE(server->click(ids[0], "default", "closed").ok());   // closed by then
  ASSERT_TRUE(server->click(ids[1], "default", "token-2").ok());
  ASSERT_TRUE(run_main_context_until([&] { return !clicks.empty(); }));
  EXPECT_EQ(clicks, std::vector<std::string>{"token-2"});

  // A click without a token is heard with none; a token is never reused.
  ASSERT_TRUE(server->click(ids[2], "default", "").ok());
  ASSERT_TRUE(run_main_context_until([&] { return clicks.size() >= 2; }));
  EXPECT_EQ(clicks, (std::vector<std::string>{"token-2", ""}));
}

// Without the daemon's "actions" capability no action is sent, even with a listener.
TEST_F(NotificationServiceOnPrivateBus, NoActionsWithoutTheCapability) {
  auto server = start_server("no-actions.log", NotifyReplies::answer);
  ASSERT_NE(server, nullptr);
  NotificationService service(kAppId, kProductName, [](const std::string&) {});
  ASSERT_TRUE(service.show("Eerste", "").ok());
  ASSERT_TRUE(wait_for_records(*server, 1));
  EXPECT_EQ(server->recorded().at(0).at("actions"), nlohmann::json::array());
}

TEST_F(NotificationServiceOnPrivateBus, DeliversTitleBodyAndSenderExactly) {
  const std::vector<ShownText> cases = {
      {"Nieuw bericht", "Jan: zie je morgen?"},
      {"", ""},  // an empty title stays empty: the product name is no stand-in
      {"", "only a body"},
      {"only a title", ""},
      {"<b>not</b> markup & co", "line one\nline two\n\ttabbed"},
      {"Grüße 🚲 ✓", "ελληνικά — 日本語"},
      {"  spaced  ", " "},
  };
  auto server = start_server("notify.log", NotifyReplies::answer);
  ASSERT_NE(server, nullptr);

  NotificationService service(kAppId, kProductName);
  // The first half is shown before the bus connection exists and waits in the queue; the
  // second half goes out over the open connection.
  const std::size_t queued = cases.size() / 2;
  for (std::size_t i = 0; i < queued; ++i) ASSERT_TRUE(service.show(cases[i].title, cases[i].body).ok());
  ASSERT_TRUE(wait_for_records(*server, queued));
  for (std::size_t i = queued; i < cases.size(); ++i) ASSERT_TRUE(service.show(cases[i].title, cases[i].body).ok());
  ASSERT_TRUE(wait_for_records(*server, cases.size()));

  const auto records = server->recorded();
  ASSERT_EQ(records.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("notification " + std::to_string(i) + ": \"" + cases[i].title + "\"");
    const auto& record = records[i];
    EXPECT_EQ(record.at("summary"), cases[i].title);
    EXPECT_EQ(record.at("body"), cases[i].body);
    EXPECT_EQ(record.at("app_name"), kProductName);
    EXPECT_EQ(record.at("app_icon"), kAppId);
    EXPECT_EQ(record.at("replaces_id"), 0);
    EXPECT_EQ(record.at("actions"), nlohmann::json::array());
    EXPECT_EQ(record.at("hints"), (nlohmann::json{{"desktop-entry", kAppId}}));
    EXPECT_EQ(record.at("expire_timeout"), -1);
  }
}

// A daemon that reads markup in bodies gets the body's markup characters escaped, so
// the page's text shows as text; the summary is never markup and goes out as it is.
TEST_F(NotificationServiceOnPrivateBus, BodyIsEscapedForADaemonThatReadsMarkup) {
  const std::vector<ShownText> cases = {
      {"<b>title</b> & co", "<a href=\"https://evil.example\">click</a>"},
      {"t", "<img src=\"file:///etc/passwd\">"},
      {"t", "a < b & c > d; &amp; stays text"},
      {"t", "no markup at all"},
  };
  const std::vector<std::string> bodies = {
      "&lt;a href=\"https://evil.example\"&gt;click&lt;/a&gt;",
      "&lt;img src=\"file:///etc/passwd\"&gt;",
      "a &lt; b &amp; c &gt; d; &amp;amp; stays text",
      "no markup at all",
  };
  auto server = start_server("markup.log", NotifyReplies::answer, BodyMarkup::supported);
  ASSERT_NE(server, nullptr);
  NotificationService service(kAppId, kProductName);
  for (const ShownText& c : cases) ASSERT_TRUE(service.show(c.title, c.body).ok());
  ASSERT_TRUE(wait_for_records(*server, cases.size()));

  const auto records = server->recorded();
  ASSERT_EQ(records.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(records[i].at("summary"), cases[i].title);
    EXPECT_EQ(records[i].at("body"), bodies[i]);
  }
}

TEST_F(NotificationServiceOnPrivateBus, TextThatIsNotUtf8IsRepairedNotDropped) {
  auto server = start_server("notify.log", NotifyReplies::answer);
  ASSERT_NE(server, nullptr);
  NotificationService service(kAppId, kProductName);

  ASSERT_TRUE(service.show("bad \xff byte", std::string("cut \xe2\x82", 6)).ok());
  ASSERT_TRUE(wait_for_records(*server, 1));

  const auto record = server->recorded().at(0);
  // U+FFFD in place of each stray byte.
  EXPECT_EQ(record.at("summary"), "bad \xef\xbf\xbd byte");
  EXPECT_EQ(record.at("body"), "cut \xef\xbf\xbd\xef\xbf\xbd");
}

// A daemon that takes the call and never answers must cost the caller nothing: show()
// returns, the main loop keeps dispatching (a timer fires while both calls are still
// unanswered), and the second notification goes out without waiting behind the first. A
// show() or a queue that waited for the reply would sit out the D-Bus timeout and trip the
// test's safety timeout instead.
TEST_F(NotificationServiceOnPrivateBus, HungDaemonHoldsUpNothing) {
  auto server = start_server("hung.log", NotifyReplies::never);
  ASSERT_NE(server, nullptr);
  NotificationService service(kAppId, kProductName);

  ASSERT_TRUE(service.show("first", "never answered").ok());
  ASSERT_TRUE(wait_for_records(*server, 1));

  bool timer_fired = false;
  g_timeout_add(
      20,
      [](gpointer fired) -> gboolean {
        *static_cast<bool*>(fired) = true;
        return G_SOURCE_REMOVE;
      },
      &timer_fired);
  ASSERT_TRUE(service.show("second", "also never answered").ok());
  EXPECT_FALSE(timer_fired);  // show() ran no part of the main loop
  ASSERT_TRUE(run_main_context_until([&] { return timer_fired; }));
  ASSERT_TRUE(wait_for_records(*server, 2));

  EXPECT_EQ(summaries(*server), (std::vector<std::string>{"first", "second"}));
}

// With nobody owning org.freedesktop.Notifications the bus refuses the call; that happens
// inside the display and is not reported, and the service keeps working for a daemon that
// turns up later.
TEST_F(NotificationServiceOnPrivateBus, AbsentDaemonIsNotReported) {
  NotificationService service(kAppId, kProductName);
  {
    auto first_daemon = start_server("first.log", NotifyReplies::answer);
    ASSERT_NE(first_daemon, nullptr);
    ASSERT_TRUE(service.show("while a daemon runs", "").ok());
    ASSERT_TRUE(wait_for_records(*first_daemon, 1));
  }  // the daemon ends here

  // Wait until the bus has noticed, so the next call finds the name without an owner.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  const auto name_has_owner = [bus] {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.freedesktop.Notifications"),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    gboolean owned = TRUE;
    if (reply != nullptr) {
      g_variant_get(reply, "(b)", &owned);
      g_variant_unref(reply);
    }
    return owned != FALSE;
  };
  ASSERT_TRUE(run_main_context_until([&] { return !name_has_owner(); }));

  EXPECT_TRUE(service.show("with no daemon", "lost").ok());
  // One more round trip on the same connection: the bus handles messages in order, so by
  // its answer the notification above has been refused for good.
  EXPECT_FALSE(name_has_owner());
  g_object_unref(bus);

  auto second_daemon = start_server("second.log", NotifyReplies::answer);
  ASSERT_NE(second_daemon, nullptr);
  ASSERT_TRUE(service.show("daemon is back", "").ok());
  ASSERT_TRUE(wait_for_records(*second_daemon, 1));
  EXPECT_EQ(summaries(*second_daemon), (std::vector<std::string>{"daemon is back"}));
}

// A service destroyed while its bus connection is still being made leaves nothing behind:
// its queued notification is dropped, and the late connection answer harms nobody.
TEST_F(NotificationServiceOnPrivateBus, DestroyedBeforeConnectingSendsNothing) {
  auto server = start_server("notify.log", NotifyReplies::answer);
  ASSERT_NE(server, nullptr);
  {
    NotificationService doomed(kAppId, kProductName);
    ASSERT_TRUE(doomed.show("from a destroyed service", "").ok());
  }
  NotificationService service(kAppId, kProductName);
  ASSERT_TRUE(service.show("from the live service", "").ok());
  ASSERT_TRUE(wait_for_records(*server, 1));
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // A reply from the server proves that anything sent before it has been recorded.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  GVariant* info = g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                               "org.freedesktop.Notifications", "GetServerInformation", nullptr,
                                               G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  ASSERT_NE(info, nullptr);
  g_variant_unref(info);
  g_object_unref(bus);

  EXPECT_EQ(summaries(*server), (std::vector<std::string>{"from the live service"}));
}

}  // namespace
}  // namespace velomir::shell::gtk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new velomir::test_fixtures::PrivateBusEnvironment);
  return RUN_ALL_TESTS();
}
