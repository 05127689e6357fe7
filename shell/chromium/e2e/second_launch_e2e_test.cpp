// A second Chromium on the same profile does not start: it hands its command line to the
// Chromium running there and ends, and that one opens the second's window. The window is
// a target of the first's pipe, so its controller sees it (and the app keeps a second
// start from getting this far with its own single-instance check).
#include "shell/chromium/blank_page.hpp"
#include "shell/chromium/e2e/chromium_e2e_fixture.hpp"
#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium::e2e {
namespace {

using SecondLaunchE2eTest = ChromiumE2eTest;

TEST_F(SecondLaunchE2eTest, SecondChromiumOnTheProfileHandsItsWindowToTheFirst) {
  auto first = launch(test_settings(profile(), "first"));
  ASSERT_NE(first, nullptr);
  wait_for_windows(*first, 1);
  EventLog created(first->connection(), "Target.targetCreated");
  ASSERT_TRUE(first->call("Target.setDiscoverTargets", {{"discover", true}}).ok());

  const LaunchSettings second_settings = test_settings(profile(), "second");
  const std::string second_page = blank_page_url(second_settings.background, second_settings.title).value();
  auto second = launch(second_settings);
  ASSERT_NE(second, nullptr);

  std::string opened;
  ASSERT_TRUE(loop_.run_until([&] {
    for (const auto& event : created.events()) {
      const auto& info = object_field(event, "targetInfo");
      if (string_field(info, "type") == "page" && string_field(info, "url") == second_page) {
        opened = string_field(info, "targetId");
      }
    }
    return second->closed_because().has_value() && !opened.empty();
  })) << "first:\n" << first->output() << "\nsecond:\n" << second->output();

  // The second ended at once, without a word on its pipe...
  EXPECT_EQ(second->process().wait(kDeadline), 0);
  EXPECT_NE(second->output().find("Opening in existing browser session."), std::string::npos) << second->output();
  EXPECT_TRUE(windows_->shown_by(second->process().pid()).empty());
  // ...and its window is the first's, one more page of the first's pipe.
  EXPECT_EQ(pages(*first).size(), 2u);
  wait_for_windows(*first, 2);

  ASSERT_TRUE(first->call("Target.closeTarget", {{"targetId", opened}}).ok());
  wait_for_windows(*first, 1);
  EXPECT_TRUE(first->connection().is_open());
}

}  // namespace
}  // namespace velomir::shell::chromium::e2e
