/*
 * Gives each test its own desktop and X connection, then drives Chromium on them through protocol
 * calls and waits that run the one shared loop. SetUp has to succeed first, since launching uses
 * the desktop and window waits use the X connection. Launching, listing pages and waiting for
 * windows record a test failure themselves, while the document wait and script evaluation hand the
 * failure back to the caller.
 */
#include "shell/chromium/e2e/chromium_e2e_fixture.hpp"

#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium::e2e {

void ChromiumE2eTest::SetUp() {
  auto desktop = VirtualDesktop::start();
  ASSERT_TRUE(desktop.ok()) << desktop.error().message;
  desktop_ = std::move(desktop.value());
  auto windows = X11Windows::open(desktop_->display(), loop_.context());
  ASSERT_TRUE(windows.ok()) << windows.error().message;
  windows_ = std::move(windows.value());
}

std::string ChromiumE2eTest::profile() const { return desktop_->folder() + "/data/com.fennivox.velomir/chromium"; }

std::unique_ptr<ControlledChromium> ChromiumE2eTest::launch(const LaunchSettings& settings) {
  auto chromium = ControlledChromium::launch(loop_, *desktop_, settings);
  // ASSERT_TRUE needs a void function, so the failure is recorded here and null tells the caller
  // to stop.
  EXPECT_TRUE(chromium.ok()) << chromium.error().message;
  if (!chromium) return nullptr;
  return std::move(chromium.value());
}

std::vector<nlohmann::json> ChromiumE2eTest::pages(ControlledChromium& chromium) {
  std::vector<nlohmann::json> found;
  auto targets = chromium.call("Target.getTargets");
  EXPECT_TRUE(targets.ok()) << targets.error().message;
  if (!targets) return found;
  for (const auto& info : targets.value()["targetInfos"]) {
    if (string_field(info, "type") == "page") found.push_back(info);
  }
  return found;
}

std::vector<X11Window> ChromiumE2eTest::wait_for_windows(ControlledChromium& chromium, std::size_t count) {
  std::vector<X11Window> shown;
  // `shown` keeps the last look, so after a failed wait the message and the returned list still
  // tell what was there.
  const bool met = loop_.run_until([&] {
    shown = windows_->shown_by(chromium.process().pid());
    // The count must match exactly: three windows don't meet a wait for two.
    return shown.size() == count;
  });
  EXPECT_TRUE(met) << "Chromium shows " << shown.size() << " windows, not " << count << "\n" << chromium.output();
  return shown;
}

::testing::AssertionResult ChromiumE2eTest::wait_for_document(ControlledChromium& chromium, const SessionId& session,
                                                              const std::string& url) {
  // Listening starts before the frame tree is read, so a commit that falls between the two is
  // still in the log.
  EventLog navigated(chromium.connection(), "Page.frameNavigated", session);
  if (auto enabled = chromium.call("Page.enable", {}, session); !enabled) {
    return ::testing::AssertionFailure() << enabled.error().message;
  }
  auto tree = chromium.call("Page.getFrameTree", {}, session);
  if (!tree) return ::testing::AssertionFailure() << tree.error().message;
  const std::string committed = string_field(object_field(object_field(tree.value(), "frameTree"), "frame"), "url");
  // A page already at `url` may send no further navigation event, so waiting for one could fail.
  if (committed != url) {
    const bool met = loop_.run_until([&] {
      for (const auto& event : navigated.events()) {
        const auto& frame = object_field(event, "frame");
        // A frame with a parentId is a subframe; its reaching `url` doesn't count.
        if (!frame.contains("parentId") && string_field(frame, "url") == url) return true;
      }
      return false;
    });
    if (!met) return ::testing::AssertionFailure() << "the page never committed " << url << "\n" << chromium.output();
  }
  // The committed document's own context answers; its load event may be still to come.
  auto loaded = evaluate(chromium, session,
                         "new Promise(done => document.readyState === 'complete' ? done(true) :"
                         " addEventListener('load', () => done(true)))");
  if (!loaded) return ::testing::AssertionFailure() << loaded.error().message;
  return ::testing::AssertionSuccess();
}

Result<nlohmann::json> ChromiumE2eTest::evaluate(ControlledChromium& chromium, const SessionId& session,
                                                 const std::string& script) {
  auto answer = chromium.call("Runtime.evaluate", {{"expression", script}, {"awaitPromise", true}, {"returnByValue", true}},
                              session);
  if (!answer) return answer.error();
  // A script that throws still gets a successful protocol answer, with the exception inside it.
  if (answer.value().contains("exceptionDetails")) return fail("the script threw: " + answer.value()["exceptionDetails"].dump());
  // A script that ends in undefined has no "value" field and gives JSON null.
  return object_field(answer.value(), "result").value("value", nlohmann::json());
}

}  // namespace velomir::shell::chromium::e2e
