// Developer tools: on in Chromium's app windows (F12 opens them), shut by the closer.
#include "shell/chromium/developer_tools_closer.hpp"
#include "shell/chromium/e2e/chromium_e2e_fixture.hpp"
#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium::e2e {
namespace {

using DeveloperToolsE2eTest = ChromiumE2eTest;

// The id of a developer tools target among the logged events, or "".
std::string developer_tools_target(const EventLog& log) {
  for (const auto& event : log.events()) {
    const auto& info = object_field(event, "targetInfo");
    if (is_developer_tools_address(string_field(info, "url"))) return string_field(info, "targetId");
  }
  return "";
}

// A targetDestroyed event carries the id at its top level, unlike targetCreated, which has it
// inside targetInfo.
bool destroyed(const EventLog& log, const std::string& target_id) {
  for (const auto& event : log.events()) {
    if (string_field(event, "targetId") == target_id) return true;
  }
  return false;
}

// F12 pressed in the window, as a user presses it (XTEST, the window focused).
void press_f12(const VirtualDesktop& desktop, const X11Window& window) {
  // --sync holds the key back until the window really has the focus; XTEST keys go to whichever
  // window is focused at that moment.
  auto status = desktop.run({"xdotool", "windowfocus", "--sync", std::to_string(window.id), "key", "F12"});
  // A failed assertion returns from this helper only; the calling test goes on to its next line.
  ASSERT_TRUE(status.ok()) << status.error().message;
  ASSERT_EQ(status.value(), 0);
}

TEST_F(DeveloperToolsE2eTest, F12OpensThemInAChromiumAppWindow) {
  auto chromium = launch(test_settings(profile()));
  ASSERT_NE(chromium, nullptr);
  const std::vector<X11Window> windows = wait_for_windows(*chromium, 1);
  ASSERT_EQ(windows.size(), 1u);
  // Subscribed before discovery is turned on, so that no event is missed. Other targets may be
  // logged too; developer_tools_target() passes over them by their address.
  EventLog created(chromium->connection(), "Target.targetCreated");
  ASSERT_TRUE(chromium->call("Target.setDiscoverTargets", {{"discover", true}}).ok());

  press_f12(*desktop_, windows[0]);
  ASSERT_TRUE(loop_.run_until([&] { return !developer_tools_target(created).empty(); })) << chromium->output();
  // The tools open in a window of their own, beside the app's.
  wait_for_windows(*chromium, 2);
}

TEST_F(DeveloperToolsE2eTest, CloserShutsThemAsTheyOpen) {
  auto chromium = launch(test_settings(profile()));
  ASSERT_NE(chromium, nullptr);
  const std::vector<X11Window> windows = wait_for_windows(*chromium, 1);
  ASSERT_EQ(windows.size(), 1u);
  EventLog created(chromium->connection(), "Target.targetCreated");
  EventLog gone(chromium->connection(), "Target.targetDestroyed");
  // Made after the two logs, so that they hear whatever it brings about. Unlike the test above,
  // this one sends no Target.setDiscoverTargets itself.
  DeveloperToolsCloser closer(chromium->connection());

  press_f12(*desktop_, windows[0]);
  std::string opened;
  // Both events must name the same target, so the wait cannot end on the destruction of something
  // else, nor before the tools were seen to open.
  ASSERT_TRUE(loop_.run_until([&] {
    opened = developer_tools_target(created);
    return !opened.empty() && destroyed(gone, opened);
  })) << chromium->output();
  wait_for_windows(*chromium, 1);
  // The app's own page has to survive: the closer may shut neither it nor the pipe.
  EXPECT_EQ(pages(*chromium).size(), 1u);
  EXPECT_TRUE(chromium->connection().is_open());
}

}  // namespace
}  // namespace velomir::shell::chromium::e2e
