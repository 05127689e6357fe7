// The page's focus on the Chromium engine, end to end: the real velomir with
// VELOMIR_ENGINE=chromium on a virtual display, with openbox or with no window manager at
// all, and a notification server of ours on the private session bus. Chromium on X gives
// a page no focus back when its window is restored from minimized, and keeps it focused
// when another program unmaps the window; the backend keeps the page true to the X
// server's activation. Each step enters a state from outside, waits until the page
// itself sees it, then notifies: shown exactly when the window is not in front.
#include <functional>

#include <gtest/gtest.h>

#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/web_app_fixture.hpp"
#include "tests/fixtures/notification_server/notification_server_process.hpp"

namespace velomir::e2e {
namespace {

using test_fixtures::NotificationServerProcess;
using test_fixtures::NotifyReplies;

// Waits until the server has as many summaries as expected, then compares them all.
::testing::AssertionResult received(const NotificationServerProcess& server,
                                    const std::vector<std::string>& expected) {
  eventually([&] { return server.summaries().size() >= expected.size(); }, std::chrono::seconds(10));
  std::vector<std::string> got = server.summaries();
  if (got == expected) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "notifications received:";
  for (const auto& summary : got) failure << " \"" << summary << "\"";
  return failure;
}

struct Step {
  const char* state;
  std::function<void()> enter;
  Json page_sees;  // how the page itself tells the state has come
  bool shown;
};

const Json kInFront = {{"focus", true}, {"visibility", "visible"}};
const Json kUnfocused = {{"focus", false}};

// Runs the steps in order, then one last notification from an unfocused window: calls
// from one sender arrive in order, so a step that showed one it shouldn't is seen before it.
void run_steps(const Desktop& desktop, const std::string& unfocus_command, const std::string& other,
               const std::vector<Step>& steps) {
  auto notifications =
      NotificationServerProcess::start(fixture_binary("velomir-test-notification-server"), desktop.bus(),
                                       desktop.home() + "/notifications.log", NotifyReplies::answer);
  ASSERT_TRUE(notifications) << notifications.error().message;
  ScriptedWebApp app;
  ASSERT_TRUE(app.launch(desktop, {{"VELOMIR_ENGINE", "chromium"}}));
  ASSERT_TRUE(desktop.find_app_window(std::chrono::seconds(20)));

  std::vector<std::string> shown;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.state);
    step.enter();
    Json outcome = app.run(
        {{"wait", step.page_sees}, {"calls", Json::array({bridge_call("notify", {{"title", step.state}, {"body", ""}})})}});
    ASSERT_FALSE(outcome.is_null()) << "no answer from the page";
    ASSERT_TRUE(outcome["held"].get<bool>()) << "the page never saw the state: " << outcome.dump();
    EXPECT_EQ(outcome["answers"], Json::array({fulfilled(nullptr)}));
    if (step.shown) shown.push_back(step.state);
    EXPECT_TRUE(received(*notifications.value(), shown));
  }
  desktop.xdotool({unfocus_command, "--sync", other});
  Json outcome = app.run({{"wait", kUnfocused}, {"calls", Json::array({bridge_call("notify", {{"title", "last"}, {"body", ""}})})}});
  ASSERT_FALSE(outcome.is_null());
  shown.push_back("last");
  EXPECT_TRUE(received(*notifications.value(), shown));
}

// A minimized window stays minimized and an unmapped one unmapped until the user asks.
TEST(ChromiumWindowActivation, RestoredFromMinimizedThePageHasTheFocusAgain) {
  Desktop desktop;
  WindowManager window_manager(desktop);
  ASSERT_FALSE(window_manager.failure()) << *window_manager.failure();
  PlainWindow other(desktop, "Another application");
  ASSERT_FALSE(other.id().empty());
  std::string window;
  auto activate = [&](const std::string& id) { desktop.xdotool({"windowactivate", "--sync", id}); };
  // openbox sets WM_STATE a moment after the window is unmapped or mapped again.
  auto state_is = [&](const std::string& state) {
    return eventually([&] { return wm_state(desktop, window) == state; }, std::chrono::seconds(10));
  };
  auto minimize = [&] {
    desktop.xdotool({"windowminimize", "--sync", window});
    EXPECT_TRUE(state_is("Iconic"));
  };
  const std::vector<Step> steps = {
      {"focused", [&] {
         window = desktop.find_app_window(std::chrono::seconds(20)).value_or("");
         activate(window);
       }, kInFront, false},
      {"minimized", [&] { minimize(); }, {{"visibility", "hidden"}}, true},
      {"restored from minimized", [&] {
         EXPECT_EQ(wm_state(desktop, window), "Iconic") << "restored before the user asked";
         activate(window);
         EXPECT_TRUE(state_is("Normal"));
       }, kInFront, false},
      {"another application active", [&] { activate(other.id()); }, kUnfocused, true},
      {"active again", [&] { activate(window); }, kInFront, false},
      {"minimized again", [&] { minimize(); }, {{"visibility", "hidden"}}, true},
      {"restored again", [&] {
         EXPECT_EQ(wm_state(desktop, window), "Iconic") << "restored before the user asked";
         activate(window);
       }, kInFront, false},
      {"unmapped", [&] {
         desktop.xdotool({"windowunmap", "--sync", window});
         EXPECT_EQ(map_state(desktop, window), "IsUnMapped");
       }, kUnfocused, true},
      {"mapped and active", [&] {
         EXPECT_EQ(map_state(desktop, window), "IsUnMapped") << "mapped again before the user asked";
         desktop.xdotool({"windowmap", "--sync", window});
         activate(window);
       }, kInFront, false},
  };
  run_steps(desktop, "windowactivate", other.id(), steps);
}

// With no window manager the X input focus alone says which window is active, and an
// unmapped window stays unmapped.
TEST(ChromiumWindowActivation, WithoutAWindowManagerAnUnmappedWindowLosesTheFocus) {
  Desktop desktop;
  PlainWindow other(desktop, "Another application");
  ASSERT_FALSE(other.id().empty());
  std::string window;
  auto focus = [&](const std::string& id) { desktop.xdotool({"windowfocus", "--sync", id}); };
  const std::vector<Step> steps = {
      {"focused", [&] {
         window = desktop.find_app_window(std::chrono::seconds(20)).value_or("");
         focus(window);
       }, kInFront, false},
      {"another application focused", [&] { focus(other.id()); }, kUnfocused, true},
      {"focused again", [&] { focus(window); }, kInFront, false},
      {"unmapped", [&] {
         desktop.xdotool({"windowunmap", "--sync", window});
         EXPECT_EQ(map_state(desktop, window), "IsUnMapped");
       }, kUnfocused, true},
      {"mapped and focused", [&] {
         EXPECT_EQ(map_state(desktop, window), "IsUnMapped") << "mapped again before the user asked";
         desktop.xdotool({"windowmap", "--sync", window});
         focus(window);
       }, kInFront, false},
      {"unmapped again", [&] { desktop.xdotool({"windowunmap", "--sync", window}); }, kUnfocused, true},
      // Mapped with the focus on the root, it would have the keys under the pointer.
      {"mapped behind another application", [&] {
         desktop.xdotool({"windowmap", "--sync", window});
         focus(other.id());
       }, kUnfocused, true},
      {"focused at last", [&] { focus(window); }, kInFront, false},
  };
  run_steps(desktop, "windowfocus", other.id(), steps);
}

}  // namespace
}  // namespace velomir::e2e
