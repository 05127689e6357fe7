// NotificationQuestion against a real dbus-daemon of the test's own and the recording
// notification server (tests/fixtures/notification_server), whose Click plays the user.
#include "shell/chromium/notification_question.hpp"

#include <memory>
#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "tests/fixtures/notification_server/notification_server_process.hpp"
#include "tests/fixtures/notification_server/private_bus_environment.hpp"
#include "tests/fixtures/notification_server/private_session_bus.hpp"
#include "tests/fixtures/notification_server/temp_dir.hpp"

namespace velomir::shell::chromium {
namespace {

using test_fixtures::Actions;
using test_fixtures::BodyMarkup;
using test_fixtures::NotificationServerProcess;
using test_fixtures::NotifyReplies;
using test_fixtures::PrivateSessionBus;
using test_fixtures::TempDir;
using test_fixtures::run_main_context_until;

QuestionTexts texts() {
  return {"com.fennivox.velomir", "VeloMir", "Deze pagina wil meerdere bestanden downloaden",
          "http://127.0.0.1:8080", without_mnemonic("_Toestaan"), without_mnemonic("_Weigeren")};
}

class NotificationQuestionOnPrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = TempDir::create("velomir-question");
    ASSERT_TRUE(dir.ok()) << dir.error().message;
    dir_ = std::make_unique<TempDir>(std::move(dir.value()));
  }

  std::unique_ptr<NotificationServerProcess> start_server(Actions actions) {
    auto server = NotificationServerProcess::start(VELOMIR_TEST_NOTIFICATION_SERVER,
                                                   g_getenv("DBUS_SESSION_BUS_ADDRESS"),
                                                   dir_->path() + "/log-" + std::to_string(++servers_),
                                                   NotifyReplies::answer, BodyMarkup::unsupported, actions);
    EXPECT_TRUE(server.ok()) << server.error().message;
    return server.ok() ? std::move(server.value()) : nullptr;
  }

  // Asks, and records every answer it gets.
  std::unique_ptr<NotificationQuestion> ask() {
    return NotificationQuestion::ask(texts(), [this](bool yes) { answers_.push_back(yes); });
  }

  std::unique_ptr<TempDir> dir_;
  int servers_ = 0;
  std::vector<bool> answers_;
};

TEST(WithoutMnemonic, LeavesTheMarkOut) {
  EXPECT_EQ(without_mnemonic("_Toestaan"), "Toestaan");
  EXPECT_EQ(without_mnemonic("Toon in _map"), "Toon in map");
  EXPECT_EQ(without_mnemonic("a__b"), "a_b");
  EXPECT_EQ(without_mnemonic("geen"), "geen");
  EXPECT_EQ(without_mnemonic("eind_"), "eind_");
}

// Only the "yes" action is yes: "no", a click on the notification itself and closing it
// are no. Each question is one notification with both actions that waits for the user.
TEST_F(NotificationQuestionOnPrivateBus, OnlyTheYesActionIsYes) {
  auto server = start_server(Actions::supported);
  ASSERT_NE(server, nullptr);
  struct Case {
    std::string user;  // an action key, or "" for the notification closed without one
    bool yes;
  };
  const std::vector<Case> cases = {{"yes", true}, {"no", false}, {"default", false}, {"", false}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].user);
    answers_.clear();
    auto question = ask();
    ASSERT_TRUE(run_main_context_until([&] { return server->recorded().size() == i + 1; }));
    const auto record = server->recorded().back();
    EXPECT_EQ(record.value("summary", ""), "Deze pagina wil meerdere bestanden downloaden");
    EXPECT_EQ(record.value("body", ""), "http://127.0.0.1:8080");
    EXPECT_EQ(record.value("app_name", ""), "VeloMir");
    EXPECT_EQ(record["actions"], (nlohmann::json{"yes", "Toestaan", "no", "Weigeren"}));
    EXPECT_EQ(record["hints"].value("desktop-entry", ""), "com.fennivox.velomir");
    EXPECT_EQ(record.value("expire_timeout", -1), 0);
    const std::uint32_t id = record.value("id", 0u);
    if (cases[i].user.empty()) {
      GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
      ASSERT_NE(bus, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
          "CloseNotification", g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      ASSERT_NE(reply, nullptr);
      g_variant_unref(reply);
      g_object_unref(bus);
    } else {
      auto clicked = server->click(id, cases[i].user, "");
      ASSERT_TRUE(clicked.ok()) << clicked.error().message;
    }
    ASSERT_TRUE(run_main_context_until([&] { return !answers_.empty(); }));
    EXPECT_EQ(answers_, std::vector<bool>{cases[i].yes});
  }
}

// Without a daemon, and with one that shows no actions, nothing can take the answer: it
// is no at once, and nothing is shown.
TEST_F(NotificationQuestionOnPrivateBus, NoDaemonOrOneWithoutActionsIsNo) {
  auto unasked = ask();
  ASSERT_TRUE(run_main_context_until([&] { return !answers_.empty(); }));
  EXPECT_EQ(answers_, std::vector<bool>{false});

  auto server = start_server(Actions::unsupported);
  ASSERT_NE(server, nullptr);
  answers_.clear();
  auto question = ask();
  ASSERT_TRUE(run_main_context_until([&] { return !answers_.empty(); }));
  EXPECT_EQ(answers_, std::vector<bool>{false});
  EXPECT_TRUE(server->recorded().empty());
}

// A question dropped unanswered (its window closed) is taken off the desktop, and the
// user's later click on it answers nothing.
TEST_F(NotificationQuestionOnPrivateBus, ADroppedQuestionIsTakenOffTheDesktop) {
  auto server = start_server(Actions::supported);
  ASSERT_NE(server, nullptr);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  std::vector<std::pair<guint32, guint32>> closed;
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus, "org.freedesktop.Notifications", "org.freedesktop.Notifications", "NotificationClosed",
      "/org/freedesktop/Notifications", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        guint32 id = 0;
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        static_cast<std::vector<std::pair<guint32, guint32>>*>(data)->emplace_back(id, reason);
      },
      &closed, nullptr);
  auto question = ask();
  ASSERT_TRUE(run_main_context_until([&] { return server->recorded().size() == 1; }));
  const std::uint32_t id = server->recorded().front().value("id", 0u);
  // The daemon's id has reached the question once a click's signals come back to it.
  auto early = server->click(id + 1, "yes", "");
  ASSERT_TRUE(early.ok());
  ASSERT_TRUE(run_main_context_until([&] { return !closed.empty(); }));
  closed.clear();
  question.reset();
  // Reason 3: closed by a call to CloseNotification.
  ASSERT_TRUE(run_main_context_until([&] { return !closed.empty(); }));
  EXPECT_EQ(closed, (std::vector<std::pair<guint32, guint32>>{{id, 3u}}));
  auto late = server->click(id, "yes", "");
  ASSERT_TRUE(late.ok());
  ASSERT_TRUE(run_main_context_until([&] { return closed.size() == 2; }));
  EXPECT_TRUE(answers_.empty());
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  g_object_unref(bus);
}

}  // namespace
}  // namespace velomir::shell::chromium

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new velomir::test_fixtures::PrivateBusEnvironment);
  return RUN_ALL_TESTS();
}
