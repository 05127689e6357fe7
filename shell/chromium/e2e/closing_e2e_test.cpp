// The ends of Chromium: its window closed (by Browser.close or the X close button) is
// the pipe's end and the process's; the pipe closed from VeloMir's side ends Chromium.
#include "shell/chromium/e2e/chromium_e2e_fixture.hpp"

namespace velomir::shell::chromium::e2e {
namespace {

using ClosingE2eTest = ChromiumE2eTest;

TEST_F(ClosingE2eTest, BrowserCloseEndsThePipeAnswersWhatWaitsAndEndsTheProcess) {
  auto chromium = launch(test_settings(profile()));
  ASSERT_NE(chromium, nullptr);
  auto session = chromium->attach_to_page();
  ASSERT_TRUE(session.ok()) << session.error().message << "\n" << chromium->output();

  // A command Chromium never answers: a promise that never settles.
  std::vector<Result<nlohmann::json>> never;
  // Sent before Browser.close so that it is still waiting when the pipe ends; the connection then
  // has to answer it itself.
  chromium->connection().send(session.value(), "Runtime.evaluate",
                              {{"expression", "new Promise(() => {})"}, {"awaitPromise", true}},
                              [&](Result<nlohmann::json> answer) { never.push_back(std::move(answer)); });
  chromium->connection().send("Browser.close", nlohmann::json::object(), [](Result<nlohmann::json>) {});

  ASSERT_TRUE(loop_.run_until([&] { return chromium->closed_because().has_value(); })) << chromium->output();
  EXPECT_EQ(*chromium->closed_because(), "Chromium closed the DevTools pipe");
  // Asserted, not expected, because the next line indexes the vector. The failed answer must
  // already be there once the close has been reported.
  ASSERT_EQ(never.size(), 1u);
  EXPECT_FALSE(never[0].ok());
  EXPECT_EQ(chromium->process().wait(kDeadline), 0) << chromium->output();
  EXPECT_EQ(chromium->closed_reports(), 1);
  // Looked at again after the process has gone: the waiting command is answered with its failure
  // once, not a second time.
  EXPECT_EQ(never.size(), 1u);
}

TEST_F(ClosingE2eTest, ClosingTheWindowEndsThePipeAndTheProcess) {
  auto chromium = launch(test_settings(profile()));
  ASSERT_NE(chromium, nullptr);
  const std::vector<X11Window> windows = wait_for_windows(*chromium, 1);
  ASSERT_EQ(windows.size(), 1u);

  // No protocol command is sent in this test, so the pipe's end below comes from the window being
  // closed and not from Browser.close.
  windows_->request_close(windows[0].id);
  ASSERT_TRUE(loop_.run_until([&] { return chromium->closed_because().has_value(); })) << chromium->output();
  EXPECT_EQ(*chromium->closed_because(), "Chromium closed the DevTools pipe");
  EXPECT_EQ(chromium->process().wait(kDeadline), 0) << chromium->output();
  EXPECT_EQ(chromium->closed_reports(), 1);
}

TEST_F(ClosingE2eTest, ClosingThePipeFromThisSideEndsChromium) {
  auto chromium = launch(test_settings(profile()));
  ASSERT_NE(chromium, nullptr);
  // Only the wait matters here, so the list is dropped: Chromium has its window up before the pipe
  // is taken away.
  wait_for_windows(*chromium, 1);

  // The loop is not run by this test after close(), yet one closed report is still expected below,
  // the same count as when Chromium ends the pipe.
  chromium->connection().close();
  EXPECT_EQ(chromium->process().wait(kDeadline), 0) << chromium->output();
  EXPECT_EQ(chromium->closed_reports(), 1);
}

}  // namespace
}  // namespace velomir::shell::chromium::e2e
