// Printing end to end: the real velomir on a virtual display, the server's web app
// calling print_page through the bridge, with its own window.print and with the
// engine's, whose print dialog opens as a window of its own ("Print"; with no printer
// set up it still offers printing to a file); and a page's own print(), which opens a
// dialog only after a real click in the page, one per click.
//
// The engine's window.print keeps the page's script busy until its dialog closes, so
// while the dialog is open the page cannot see any answer, whenever it came. That the
// answer does not wait for the dialog is shown by a page that opens the dialog only
// after it has the answer: an answer that waited would never come.
#include <gtest/gtest.h>

#include <httplib.h>

#include "tests/e2e/web_app_fixture.hpp"
#include "tests/e2e/web_app_server.hpp"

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

// A button over the top left of the page that prints when clicked.
constexpr const char* kPrintButton = R"JS(
const printButton = document.createElement('button');
printButton.textContent = 'Afdrukken';
printButton.style.cssText = 'position:fixed;top:0;left:0;width:300px;height:100px';
document.body.append(printButton);
)JS";

void click(const Desktop& desktop, const std::string& window, int x, int y) {
  desktop.xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

TEST(Printing, TheBridgesPrintNeedsNoPressAndTheAnswerDoesNotWaitForTheDialog) {
  Desktop desktop;
  ScriptedWebApp app(std::string(kPrintButton) + R"JS(
// Takes the app's print request; once print_page has answered, the user's click on the
// page's own button opens the engine's dialog.
velomirTest.actions.printAfterAnswer = async () => {
  const enginePrint = window.print;
  let requested;
  const request = new Promise((resolve) => { requested = resolve; });
  window.print = () => requested();
  const answer = await velomirTest.settle(window.__VELOMIR__.invoke('print_page'));
  await request;
  window.print = enginePrint;
  const clicked = new Promise((resolve) => printButton.addEventListener('click', resolve, { once: true }));
  await velomirTest.post({ event: 'answered', answer });
  await clicked;
  window.print();
  return 'dialog closed';
};
)JS");
  ASSERT_TRUE(app.launch(desktop));
  const std::string window = desktop.find_window("VeloMir", 10s).value();
  ASSERT_TRUE(desktop.windows(kDialogTitle).empty());

  // The answer first; the dialog only comes with the click, and the page's script is
  // held until it closes.
  int step = app.post({{"action", "printAfterAnswer"}});
  ASSERT_TRUE(app.wait_for_events("answered", 1, std::chrono::seconds(20)));
  EXPECT_EQ(app.events("answered").front()["answer"], fulfilled(nullptr));
  EXPECT_TRUE(desktop.windows(kDialogTitle).empty());
  click(desktop, window, 100, 50);
  ASSERT_TRUE(desktop.find_window(kDialogTitle, std::chrono::seconds(20))) << "no print dialog";
  EXPECT_EQ(desktop.windows(kDialogTitle).size(), 1u);
  ASSERT_TRUE(cancel_print_dialog(desktop));
  Json outcome = app.outcome(step, std::chrono::seconds(20));
  ASSERT_FALSE(outcome.is_null());
  EXPECT_EQ(outcome["value"], "dialog closed");

  // The plain call, as the web app makes it, long after any press: the engine's dialog
  // for the page shown.
  step = app.post({{"calls", Json::array({bridge_call("print_page")})}});
  ASSERT_TRUE(desktop.find_window(kDialogTitle, std::chrono::seconds(20))) << "no print dialog";
  ASSERT_TRUE(cancel_print_dialog(desktop));
  outcome = app.outcome(step, std::chrono::seconds(20));
  ASSERT_FALSE(outcome.is_null());
  EXPECT_EQ(outcome["answers"], Json::array({fulfilled(nullptr)}));

  // The window's print key: the page's print, at the user's press.
  desktop.xdotool({"windowfocus", "--sync", window});
  desktop.xdotool({"key", "--clearmodifiers", "ctrl+p"});
  ASSERT_TRUE(desktop.find_window(kDialogTitle, std::chrono::seconds(20))) << "no print dialog for Ctrl+P";
  ASSERT_TRUE(cancel_print_dialog(desktop));
  EXPECT_TRUE(app.velomir().running());
}

// A frame of another site that calls print() every 300 ms from the moment it loads,
// telling its own server of each call just before it makes it. The engine's print holds
// the frame's script while its dialog is open, so a call reported means none is open.
constexpr const char* kPrintingFrame = R"(<div style="height:200px">frame</div><script>
let calls = 0;
setInterval(() => report({ printing: ++calls }).then(() => print()), 300);
</script>)";

std::size_t print_calls(const TestServer& frame_site) {
  std::size_t n = 0;
  for (const std::string& text : frame_site.reports()) n += text.find("\"printing\"") != std::string::npos;
  return n;
}

TEST(Printing, APagesOwnPrintNeedsAPressInThePageAndOpensOneDialogPerPress) {
  Desktop desktop;
  TestServer frame_site;  // another site: a different origin on 127.0.0.1
  frame_site.start();
  const std::string frame_page = test_page(kPrintingFrame);
  frame_site.http().Get("/frame", [frame_page](const httplib::Request&, httplib::Response& response) {
    response.set_content(frame_page, "text/html");
  });
  ScriptedWebApp app(R"JS(
const frame = document.createElement('iframe');
frame.src = )JS" + Json(frame_site.origin() + "/frame").dump() + R"JS(;
frame.style.cssText = 'position:fixed;top:0;left:0;width:400px;height:200px;border:0';
document.body.append(frame);
)JS");
  ASSERT_TRUE(app.launch(desktop));
  const std::string window = desktop.find_window("VeloMir", 10s).value();

  // Without a press: calls, and no dialog.
  ASSERT_TRUE(eventually([&] { return print_calls(frame_site) >= 6; }, 30s));
  EXPECT_TRUE(desktop.windows(kDialogTitle).empty());

  // One click in the frame: one dialog, for the frame's next call.
  click(desktop, window, 100, 100);
  ASSERT_TRUE(desktop.find_window(kDialogTitle, std::chrono::seconds(20))) << "no print dialog after a click";
  EXPECT_EQ(desktop.windows(kDialogTitle).size(), 1u);
  ASSERT_TRUE(cancel_print_dialog(desktop));

  // The calls go on, and open nothing more.
  const std::size_t after_dialog = print_calls(frame_site);
  ASSERT_TRUE(eventually([&] { return print_calls(frame_site) >= after_dialog + 6; }, 30s));
  EXPECT_TRUE(desktop.windows(kDialogTitle).empty());
  EXPECT_TRUE(app.velomir().running());
}

}  // namespace
}  // namespace velomir::e2e
