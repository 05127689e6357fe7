// print_page end to end: the real velomir on a virtual display, the server's web app
// calling print_page through the bridge, with its own window.print and with the
// engine's, whose print dialog opens as a window of its own ("Print"; with no printer
// set up it still offers printing to a file).
//
// The engine's window.print keeps the page's script busy until its dialog closes, so
// while the dialog is open the page cannot see any answer, whenever it came. That the
// answer does not wait for the dialog is shown by a page that opens the dialog only
// after it has the answer: an answer that waited would never come.
#include <gtest/gtest.h>

#include "tests/e2e/web_app_fixture.hpp"

namespace velomir::e2e {
namespace {

constexpr const char* kDialogTitle = "Print";

// Escape cancels the dialog; it needs the keyboard focus, which a new dialog may not
// have yet when the first key goes out.
::testing::AssertionResult cancel_print_dialog(const Desktop& desktop) {
  bool closed = eventually([&] {
    for (const std::string& dialog : desktop.windows(kDialogTitle)) {
      desktop.xdotool({"windowfocus", "--sync", dialog});
      desktop.xdotool({"key", "--clearmodifiers", "Escape"});
    }
    return eventually([&] { return desktop.windows(kDialogTitle).empty(); }, std::chrono::seconds(1));
  }, std::chrono::seconds(20), std::chrono::milliseconds(0));
  if (closed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the print dialog did not close";
}

TEST(Printing, ThePagesOwnPrintFunctionRunsOncePerCall) {
  Desktop desktop;
  ScriptedWebApp app(R"JS(
let printed = 0;
window.print = () => { velomirTest.post({ event: 'print', count: ++printed }); };
)JS");
  ASSERT_TRUE(app.launch(desktop));

  Json outcome = app.run({{"calls", Json::array({bridge_call("print_page")})}});
  ASSERT_FALSE(outcome.is_null());
  EXPECT_EQ(outcome["answers"], Json::array({fulfilled(nullptr)}));
  EXPECT_TRUE(app.wait_for_events("print", 1, std::chrono::seconds(10)));

  // Two calls in quick succession, the second with an argument object it ignores: two
  // answers, two prints.
  outcome = app.run({{"calls", Json::array({bridge_call("print_page"),
                                            bridge_call("print_page", {{"window", "other"}})})}});
  ASSERT_FALSE(outcome.is_null());
  EXPECT_EQ(outcome["answers"], Json::array({fulfilled(nullptr), fulfilled(nullptr)}));
  EXPECT_TRUE(app.wait_for_events("print", 3, std::chrono::seconds(10)));

  // One more round trip, so a stray fourth print would have been reported by now.
  ASSERT_FALSE(app.run(Json::object()).is_null());
  EXPECT_EQ(app.events("print").size(), 3u);
  EXPECT_TRUE(desktop.windows(kDialogTitle).empty()) << "the engine's dialog opened";
}

TEST(Printing, TheEnginesPrintDialogOpensAndTheAnswerDoesNotWaitForIt) {
  Desktop desktop;
  ScriptedWebApp app(R"JS(
// Takes the app's print request, and opens the engine's dialog only once print_page has
// answered.
velomirTest.actions.printAfterAnswer = async () => {
  const enginePrint = window.print;
  let requested;
  const request = new Promise((resolve) => { requested = resolve; });
  window.print = () => requested();
  const answer = await velomirTest.settle(window.__VELOMIR__.invoke('print_page'));
  await request;
  window.print = enginePrint;
  await velomirTest.post({ event: 'answered', answer });
  window.print();
  return 'dialog closed';
};
)JS");
  ASSERT_TRUE(app.launch(desktop));
  ASSERT_TRUE(desktop.windows(kDialogTitle).empty());

  // The answer first, then the dialog; the page's script is held until it closes.
  int step = app.post({{"action", "printAfterAnswer"}});
  ASSERT_TRUE(app.wait_for_events("answered", 1, std::chrono::seconds(20)));
  EXPECT_EQ(app.events("answered").front()["answer"], fulfilled(nullptr));
  ASSERT_TRUE(desktop.find_window(kDialogTitle, std::chrono::seconds(20))) << "no print dialog";
  EXPECT_EQ(desktop.windows(kDialogTitle).size(), 1u);
  ASSERT_TRUE(cancel_print_dialog(desktop));
  Json outcome = app.outcome(step, std::chrono::seconds(20));
  ASSERT_FALSE(outcome.is_null());
  EXPECT_EQ(outcome["value"], "dialog closed");

  // The plain call, as the web app makes it: the engine's dialog for the page shown.
  step = app.post({{"calls", Json::array({bridge_call("print_page")})}});
  ASSERT_TRUE(desktop.find_window(kDialogTitle, std::chrono::seconds(20))) << "no print dialog";
  ASSERT_TRUE(cancel_print_dialog(desktop));
  outcome = app.outcome(step, std::chrono::seconds(20));
  ASSERT_FALSE(outcome.is_null());
  EXPECT_EQ(outcome["answers"], Json::array({fulfilled(nullptr)}));
  EXPECT_TRUE(app.velomir().running());
}

}  // namespace
}  // namespace velomir::e2e
