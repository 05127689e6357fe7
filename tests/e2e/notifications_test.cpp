// Notifications end to end: the real velomir on a virtual display, the server's web
// app calling enable_notifications and notify through the bridge, and a notification
// server of ours on a private session bus recording every Notify call it gets.
//
// Window states, as GTK reports them on X11 (checked with a plain GTK window on Xvfb):
// - another application active: the X input focus is on another client's window; GTK
//   answers not active, not minimized, mapped.
// - minimized: the window manager iconifies the window (WM_STATE Iconic,
//   _NET_WM_STATE_HIDDEN); GTK answers minimized and not active. Without a window
//   manager nothing minimizes, so that test runs openbox.
// - hidden: another client unmaps the window, as a pager or a script does; the window
//   manager then withdraws it. GTK answers not active and not minimized, and still
//   mapped: an X11 toolkit only learns of its own hiding. Without a window manager GTK
//   would instead take the unmap for minimizing.
// On X11 the keyboard focus always leaves a window that is minimized or unmapped, so
// "minimized but still focused" and "hidden but focused" cannot be made from outside the
// app; each of these states is decided by the focus question, which comes first.
#include <functional>

#include <gtest/gtest.h>

#include "config/app_config.hpp"
#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/web_app_fixture.hpp"
#include "tests/fixtures/notification_server/notification_server_process.hpp"

namespace velomir::e2e {
namespace {

using test_fixtures::Actions;
using test_fixtures::BodyMarkup;
using test_fixtures::NotificationServerProcess;
using test_fixtures::NotifyReplies;

std::unique_ptr<NotificationServerProcess> start_notification_server(
    const Desktop& desktop, NotifyReplies replies, BodyMarkup markup = BodyMarkup::unsupported,
    Actions actions = Actions::unsupported) {
  auto server = NotificationServerProcess::start(fixture_binary("velomir-test-notification-server"),
                                                 desktop.bus(), desktop.home() + "/notifications.log",
                                                 replies, markup, actions);
  if (!server) {
    ADD_FAILURE() << "notification server: " << server.error().message;
    return nullptr;
  }
  return std::move(server.value());
}

// Waits until the server has exactly `expected` summaries (more would fail at once).
::testing::AssertionResult received(const NotificationServerProcess& server,
                                    const std::vector<std::string>& expected) {
  eventually([&] { return server.summaries().size() >= expected.size(); }, std::chrono::seconds(10));
  std::vector<std::string> got = server.summaries();
  if (got == expected) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "notifications received:";
  for (const auto& summary : got) failure << " \"" << summary << "\"";
  return failure;
}

Json notify_call(const std::string& title, const std::string& body) {
  return bridge_call("notify", {{"title", title}, {"body", body}});
}

// The page of velomir waits for the focus to go, then its calls see an unfocused window.
void give_focus_to(const Desktop& desktop, const PlainWindow& other) {
  desktop.xdotool({"windowfocus", "--sync", other.id()});
}

std::string repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(NotificationWindowStates, ShownExactlyWhenTheWindowIsNotInFrontOfTheUser) {
  Desktop desktop;
  WindowManager window_manager(desktop);
  ASSERT_FALSE(window_manager.failure()) << *window_manager.failure();
  auto notifications = start_notification_server(desktop, NotifyReplies::answer);
  ASSERT_TRUE(notifications);
  ScriptedWebApp app;
  ASSERT_TRUE(app.launch(desktop));
  std::optional<std::string> found = desktop.find_app_window(std::chrono::seconds(20));
  ASSERT_TRUE(found);
  const std::string window = *found;
  PlainWindow other(desktop, "Another application");
  ASSERT_FALSE(other.id().empty());

  auto activate = [&](const std::string& id) { desktop.xdotool({"windowactivate", "--sync", id}); };
  const Json in_front = {{"focus", true}, {"visibility", "visible"}};
  struct StateCase {
    const char* state;
    std::function<void()> enter;
    Json page_sees;  // how the page itself can tell the state has come
    bool shown;
  };
  const std::vector<StateCase> cases = {
      {"focused and visible", [&] { activate(window); }, in_front, false},
      {"another application active", [&] { activate(other.id()); }, {{"focus", false}}, true},
      {"minimized",
       [&] {
         activate(window);
         desktop.xdotool({"windowminimize", "--sync", window});
         // The window manager sets WM_STATE a moment after the window is unmapped.
         EXPECT_TRUE(eventually([&] { return wm_state(desktop, window) == "Iconic"; }, std::chrono::seconds(10)))
             << wm_state(desktop, window);
       },
       {{"visibility", "hidden"}}, true},
      {"hidden",
       [&] {
         activate(window);  // back from the minimized state first
         desktop.xdotool({"windowunmap", "--sync", window});
         EXPECT_EQ(map_state(desktop, window), "IsUnMapped");
       },
       // The engine, like GTK, still takes the withdrawn window for visible.
       {{"focus", false}}, true},
      {"focused and visible again",
       [&] {
         desktop.xdotool({"windowmap", "--sync", window});
         activate(window);
       },
       in_front, false},
  };

  std::vector<std::string> shown;
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.state);
    c.enter();
    Json outcome = app.run({{"wait", c.page_sees}, {"calls", Json::array({notify_call(c.state, "window state")})}});
    ASSERT_FALSE(outcome.is_null()) << "no answer from the page";
    ASSERT_TRUE(outcome["held"].get<bool>()) << "the page never saw the state: " << outcome.dump();
    EXPECT_EQ(outcome["answers"], Json::array({fulfilled(nullptr)}));
    if (c.shown) {
      shown.push_back(c.state);
      EXPECT_TRUE(received(*notifications, shown));
    }
  }
  // Notify calls from one sender arrive in order: had the last call shown anything, it
  // would come before this one.
  activate(other.id());
  Json outcome = app.run({{"wait", {{"focus", false}}}, {"calls", Json::array({notify_call("last", "")})}});
  ASSERT_FALSE(outcome.is_null());
  shown.push_back("last");
  EXPECT_TRUE(received(*notifications, shown));
}

// A daemon that shows actions gets the "default" action ("Openen"); the user's click on
// the notification brings the window to the front, from behind another application's,
// with or without an activation token from the daemon.
TEST(Notifications, AClickOnTheNotificationBringsTheWindowToTheFront) {
  Desktop desktop;
  WindowManager window_manager(desktop);
  ASSERT_FALSE(window_manager.failure()) << *window_manager.failure();
  auto notifications =
      start_notification_server(desktop, NotifyReplies::answer, BodyMarkup::unsupported, Actions::supported);
  ASSERT_TRUE(notifications);
  ScriptedWebApp app;
  ASSERT_TRUE(app.launch(desktop));
  std::optional<std::string> window = desktop.find_app_window(std::chrono::seconds(20));
  ASSERT_TRUE(window);
  PlainWindow other(desktop, "Another application");
  ASSERT_FALSE(other.id().empty());
  auto active = [&] { return std::stoul("0" + desktop.xdotool({"getactivewindow"})); };

  struct ClickCase {
    const char* name;
    std::string token;
  };
  const std::vector<ClickCase> cases = {{"with the daemon's activation token", "velomir-test-token_1"},
                                        {"without a token", ""}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    desktop.xdotool({"windowactivate", "--sync", other.id()});
    ASSERT_TRUE(eventually([&] { return active() == std::stoul(other.id()); }, std::chrono::seconds(10)));
    Json outcome = app.run({{"wait", {{"focus", false}}}, {"calls", Json::array({notify_call("Aftrap", "")})}});
    ASSERT_FALSE(outcome.is_null());
    ASSERT_TRUE(eventually([&] { return notifications->recorded().size() > i; }, std::chrono::seconds(10)));
    const Json record = notifications->recorded().at(i);
    EXPECT_EQ(record.at("actions"), Json({"default", "Openen"}));
    ASSERT_EQ(active(), std::stoul(other.id()));  // showing it took nothing from the other window

    ASSERT_TRUE(notifications->click(record.at("id").get<std::uint32_t>(), "default", cases[i].token).ok());
    EXPECT_TRUE(eventually([&] { return active() == std::stoul(*window); }, std::chrono::seconds(10)))
        << "active: " << active();
  }
}

TEST(Notifications, TitleAndBodyAreCutByCodePointsAndEnablingChangesNothing) {
  Desktop desktop;
  auto notifications = start_notification_server(desktop, NotifyReplies::answer);
  ASSERT_TRUE(notifications);
  ScriptedWebApp app;
  ASSERT_TRUE(app.launch(desktop));
  PlainWindow other(desktop, "Another application");
  ASSERT_FALSE(other.id().empty());
  give_focus_to(desktop, other);

  const std::string emoji = "\xF0\x9F\x98\x80";     // U+1F600, four UTF-8 bytes
  const std::string mixed = "\xC3\xA9\xE2\x82\xAC" + emoji;  // two, three and four bytes
  struct CutCase {
    const char* name;
    std::string title, body;
    std::string shown_title, shown_body;
  };
  const std::vector<CutCase> cases = {
      {"title of 100 characters", repeat("t", 100), "b", repeat("t", 80), "b"},
      {"title of 80 characters", repeat("t", 80), "b", repeat("t", 80), "b"},
      {"body of 160 characters", "t", repeat("b", 160), "t", repeat("b", 160)},
      {"body of 161 characters", "t", repeat("b", 160) + "X", "t", repeat("b", 160)},
      {"title of 80 emoji", repeat(emoji, 80), "b", repeat(emoji, 80), "b"},
      {"title of 81 emoji", repeat(emoji, 81), "b", repeat(emoji, 80), "b"},
      {"body of 162 mixed-width characters", "t", repeat(mixed, 54), "t",
       repeat(mixed, 53) + "\xC3\xA9"},
      {"empty title and body", "", "", "", ""},
  };

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CutCase& c = cases[i];
    SCOPED_TRACE(c.name);
    // enable_notifications zero, one or two times before notify, all started together:
    // it answers true every time and changes nothing.
    Json calls = Json::array();
    for (std::size_t k = 0; k < i % 3; ++k) calls.push_back(bridge_call("enable_notifications"));
    calls.push_back(notify_call(c.title, c.body));
    Json outcome = app.run({{"wait", {{"focus", false}}}, {"calls", calls}});
    ASSERT_FALSE(outcome.is_null()) << "no answer from the page";
    ASSERT_TRUE(outcome["held"].get<bool>()) << outcome.dump();
    Json expected = Json::array();
    for (std::size_t k = 0; k < i % 3; ++k) expected.push_back(fulfilled(true));
    expected.push_back(fulfilled(nullptr));
    EXPECT_EQ(outcome["answers"], expected);

    ASSERT_TRUE(eventually([&] { return notifications->recorded().size() > i; }, std::chrono::seconds(10)));
    const Json record = notifications->recorded().at(i);
    EXPECT_EQ(record.value("summary", "?"), c.shown_title);
    EXPECT_EQ(record.value("body", "?"), c.shown_body);
    // Only title and body come from the page; the sender is the app's identifier and
    // nothing else (actions, sounds, images, a fixed lifetime) is asked for.
    EXPECT_EQ(record.at("hints"), Json({{"desktop-entry", std::string(config::kIdentifier)}}));
    EXPECT_EQ(record.at("actions"), Json::array());
    EXPECT_EQ(record.at("expire_timeout"), -1);
    EXPECT_EQ(record.at("replaces_id"), 0);
  }
  EXPECT_EQ(notifications->recorded().size(), cases.size());
}

// A page sends markup and control characters as its title and body. The daemon gets
// text: cut first, control characters dropped, and, for a daemon that reads markup in
// bodies, "&", "<" and ">" escaped, so no cut leaves half a tag behind.
TEST(Notifications, MarkupAndControlCharactersArriveAsText) {
  const std::string esc = "\x1B", bel = "\x07", rlo = "\xE2\x80\xAE", isolate = "\xE2\x81\xA6";
  const std::string link = "<a href=\"https://evil.example/\">klik</a> <img src=\"file:///etc/passwd\">";
  const std::string cut_in_tag = repeat("x", 155) + "<img src=\"file:///etc/passwd\">";
  struct TextCase {
    std::string title, body;
    std::string title_shown, plain_body, escaped_body;
  };
  const std::vector<TextCase> texts = {
      {"<b>Aftrap</b>" + esc + "[31m", link + " a < b & c" + bel,
       "<b>Aftrap</b>[31m", link + " a < b & c",
       "&lt;a href=\"https://evil.example/\"&gt;klik&lt;/a&gt; &lt;img src=\"file:///etc/passwd\"&gt; a &lt; b &amp; c"},
      {rlo + "gpj.exe", isolate + "line one\nline two", "gpj.exe", "line one\nline two", "line one\nline two"},
      {"t", cut_in_tag, "t", repeat("x", 155) + "<img ", repeat("x", 155) + "&lt;img "},
  };

  for (BodyMarkup markup : {BodyMarkup::unsupported, BodyMarkup::supported}) {
    SCOPED_TRACE(markup == BodyMarkup::supported ? "daemon reads body markup" : "daemon reads plain text");
    Desktop desktop;
    auto notifications = start_notification_server(desktop, NotifyReplies::answer, markup);
    ASSERT_TRUE(notifications);
    ScriptedWebApp app;
    ASSERT_TRUE(app.launch(desktop));
    PlainWindow other(desktop, "Another application");
    ASSERT_FALSE(other.id().empty());
    give_focus_to(desktop, other);

    for (std::size_t i = 0; i < texts.size(); ++i) {
      const TextCase& c = texts[i];
      Json outcome = app.run({{"wait", {{"focus", false}}}, {"calls", Json::array({notify_call(c.title, c.body)})}});
      ASSERT_FALSE(outcome.is_null()) << "no answer from the page";
      EXPECT_EQ(outcome["answers"], Json::array({fulfilled(nullptr)}));
      ASSERT_TRUE(eventually([&] { return notifications->recorded().size() > i; }, std::chrono::seconds(10)));
      const Json record = notifications->recorded().at(i);
      EXPECT_EQ(record.value("summary", "?"), c.title_shown);
      EXPECT_EQ(record.value("body", "?"), markup == BodyMarkup::supported ? c.escaped_body : c.plain_body);
    }
    EXPECT_EQ(notifications->recorded().size(), texts.size());
  }
}

TEST(Notifications, TheStandardNotificationInterfaceShowsNothing) {
  Desktop desktop;
  auto notifications = start_notification_server(desktop, NotifyReplies::answer);
  ASSERT_TRUE(notifications);
  ScriptedWebApp app(R"JS(
velomirTest.actions.standard = async () => {
  const permission = Notification.permission;
  const requested = await Notification.requestPermission();
  const constructed = new Notification('standard', { body: 'constructed' }) instanceof Notification;
  const plugin = await velomirTest.settle(
      window.__VELOMIR__.invoke('plugin:notification|notify', { options: { title: 'plugin', body: '' } }));
  return { permission, requested, constructed, plugin };
};
)JS");
  ASSERT_TRUE(app.launch(desktop));
  PlainWindow other(desktop, "Another application");
  ASSERT_FALSE(other.id().empty());
  give_focus_to(desktop, other);

  Json outcome = app.run({{"wait", {{"focus", false}}}, {"action", "standard"}});
  ASSERT_FALSE(outcome.is_null());
  EXPECT_EQ(outcome["value"]["permission"], "granted");
  EXPECT_EQ(outcome["value"]["requested"], "granted");
  EXPECT_EQ(outcome["value"]["constructed"], true);
  EXPECT_EQ(outcome["value"]["plugin"],
            rejected("Command plugin:notification|notify not allowed by ACL"));

  outcome = app.run({{"calls", Json::array({notify_call("through notify", "")})}});
  ASSERT_FALSE(outcome.is_null());
  EXPECT_TRUE(received(*notifications, {"through notify"}));
}

// The service allows a daemon 25 s to reply to Notify; answers must not wait for it.
TEST(Notifications, AServerThatNeverAnswersDoesNotHoldTheAnswer) {
  Desktop desktop;
  auto notifications = start_notification_server(desktop, NotifyReplies::never);
  ASSERT_TRUE(notifications);
  ScriptedWebApp app;
  ASSERT_TRUE(app.launch(desktop));
  PlainWindow other(desktop, "Another application");
  ASSERT_FALSE(other.id().empty());
  give_focus_to(desktop, other);

  std::vector<std::string> sent;
  for (const char* title : {"first", "second"}) {
    Json outcome = app.run({{"wait", {{"focus", false}}}, {"calls", Json::array({notify_call(title, "")})}},
                           std::chrono::seconds(10));
    ASSERT_FALSE(outcome.is_null()) << "no answer while the server holds the Notify call";
    EXPECT_EQ(outcome["answers"], Json::array({fulfilled(nullptr)}));
    sent.push_back(title);
    EXPECT_TRUE(received(*notifications, sent));  // reached the server, which never replies
  }
}

TEST(Notifications, NoNotificationServerOnTheBusStillAnswers) {
  Desktop desktop;  // a session bus with nobody owning org.freedesktop.Notifications
  ScriptedWebApp app;
  ASSERT_TRUE(app.launch(desktop));
  PlainWindow other(desktop, "Another application");
  ASSERT_FALSE(other.id().empty());
  give_focus_to(desktop, other);

  Json outcome = app.run({{"wait", {{"focus", false}}},
                          {"calls", Json::array({bridge_call("enable_notifications"), notify_call("nobody", "")})}});
  ASSERT_FALSE(outcome.is_null());
  EXPECT_EQ(outcome["answers"], Json::array({fulfilled(true), fulfilled(nullptr)}));
}

TEST(Notifications, NoSessionBusAtAllStillAnswers) {
  Desktop desktop;
  ScriptedWebApp app;
  ASSERT_TRUE(app.launch(desktop, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + desktop.home() + "/no-bus"}}));
  PlainWindow other(desktop, "Another application");
  ASSERT_FALSE(other.id().empty());
  give_focus_to(desktop, other);

  Json outcome = app.run({{"wait", {{"focus", false}}},
                          {"calls", Json::array({bridge_call("enable_notifications"), notify_call("no bus", "")})}});
  ASSERT_FALSE(outcome.is_null());
  ASSERT_EQ(outcome["answers"].size(), 2u);
  EXPECT_EQ(outcome["answers"][0], fulfilled(true));
  // The display cannot start at all: the answer is the system's message about the bus.
  const Json& answer = outcome["answers"][1];
  EXPECT_EQ(answer["ok"], false) << answer.dump();
  EXPECT_TRUE(answer["value"].is_string() && !answer["value"].get<std::string>().empty()) << answer.dump();
}

}  // namespace
}  // namespace velomir::e2e
