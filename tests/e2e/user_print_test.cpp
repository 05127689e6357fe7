// The user's own print end to end: the real velomir on a virtual display showing a page
// of the server sent with "Content-Security-Policy: sandbox allow-scripts" (as Jupyter
// sends its print preview), where the page's window.print() is refused. Ctrl+P, left to
// VeloMir by the page, and the right-click menu's "Afdrukken…" open the engine's print
// dialog for it all the same, one dialog at a time however often Ctrl+P is pressed; the
// page's script alone opens none.
#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/e2e/page_menu.hpp"
#include "tests/e2e/print_dialog.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using Json = nlohmann::json;

// The page tries its own ways first: a Ctrl+P of its script's making and its own
// print(). Then it reports every key that reaches it, and that it is ready.
constexpr const char* kSandboxedPage = R"(<p>Voorbeeld om af te drukken</p><script>
document.dispatchEvent(new KeyboardEvent('keydown', { key: 'p', ctrlKey: true, bubbles: true }));
window.print();
let keys = 0;
document.addEventListener('keydown', (event) => report({ key: event.key, ctrl: event.ctrlKey, n: ++keys }));
report({ ready: String(window.origin) });
</script>)";

class UserPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string page = test_page(kSandboxedPage);
    server_.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{}", "application/json");
    });
    server_.http().Get("/app/", [page](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Security-Policy", "sandbox allow-scripts");
      response.set_header("Cache-Control", "no-store");
      response.set_content(page, "text/html; charset=utf-8");
    });
    server_.start();
    app_ = desktop_.launch_velomir({{"VELOMIR_SERVER", server_.origin()}});
    std::optional<Json> ready = find_report(server_, "ready", std::chrono::seconds(60));
    ASSERT_TRUE(ready) << what_happened(*app_, server_);
    // Sandboxed: the page's origin is opaque.
    ASSERT_EQ((*ready)["ready"], "null");
    main_ = desktop_.find_window("VeloMir", std::chrono::seconds(20)).value_or("");
    ASSERT_FALSE(main_.empty());
    // The page's own ways opened nothing: its print() would have held its script until
    // a dialog closed, and it reported only after.
    ASSERT_TRUE(desktop_.windows(kPrintDialogTitle).empty()) << "the page's own print opened a dialog";
  }

  // Keys pressed in "main" (given the focus first: a dialog may have taken it).
  void press(const std::vector<std::string>& keys) {
    desktop_.xdotool({"windowfocus", "--sync", main_});
    std::vector<std::string> args{"key", "--clearmodifiers"};
    args.insert(args.end(), keys.begin(), keys.end());
    desktop_.xdotool(args);
  }

  std::size_t keys_seen(const std::string& key) const {
    std::size_t n = 0;
    for (const std::string& text : server_.reports()) {
      Json report = Json::parse(text, nullptr, false);
      n += report.is_object() && report.value("key", "") == key;
    }
    return n;
  }

  // Presses F9 and waits until the page has it. Keys reach the page one after the
  // other, and each one the page left has come back to VeloMir before the next goes to
  // the page: once the page has the F9, every key pressed before it has been handled.
  ::testing::AssertionResult settle() {
    const std::size_t before = keys_seen("F9");
    press({"F9"});
    if (eventually([&] { return keys_seen("F9") > before; }, std::chrono::seconds(20))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the page never got the F9";
  }

  Desktop desktop_;
  TestServer server_;
  std::unique_ptr<Process> app_;
  std::string main_;
};

TEST_F(UserPrint, CtrlPOpensOnePrintDialogForASandboxedPageHoweverOftenItIsPressed) {
  // Three at once: the page leaves them all to VeloMir, and one dialog opens.
  press({"ctrl+p", "ctrl+p", "ctrl+p"});
  ASSERT_TRUE(desktop_.find_window(kPrintDialogTitle, std::chrono::seconds(20))) << "no print dialog";
  ASSERT_TRUE(settle());
  EXPECT_EQ(desktop_.windows(kPrintDialogTitle).size(), 1u);

  // Held while the dialog is open: the page sees every one first, and still the one
  // dialog.
  const std::size_t seen = keys_seen("p");
  press({"ctrl+p", "ctrl+p", "ctrl+p", "ctrl+p", "ctrl+p"});
  ASSERT_TRUE(settle());
  EXPECT_EQ(keys_seen("p"), seen + 5);
  EXPECT_EQ(desktop_.windows(kPrintDialogTitle).size(), 1u);

  // Cancelled, it stays closed: no pressed key was kept for later.
  ASSERT_TRUE(cancel_print_dialog(desktop_));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(desktop_.windows(kPrintDialogTitle).empty());

  // And the next Ctrl+P opens it again.
  press({"ctrl+p"});
  ASSERT_TRUE(desktop_.find_window(kPrintDialogTitle, std::chrono::seconds(20))) << "no print dialog the second time";
  ASSERT_TRUE(cancel_print_dialog(desktop_));
  EXPECT_TRUE(app_->running());
}

TEST_F(UserPrint, TheMenusAfdrukkenOpensThePrintDialogForASandboxedPage) {
  // The page's own menu, away from anything in it: "_Afdrukken…".
  ASSERT_TRUE(choose_in_page_menu(desktop_, main_, 600, 500, "a"));
  ASSERT_TRUE(desktop_.find_window(kPrintDialogTitle, std::chrono::seconds(20))) << "no print dialog";
  ASSERT_TRUE(settle());
  EXPECT_EQ(desktop_.windows(kPrintDialogTitle).size(), 1u);
  ASSERT_TRUE(cancel_print_dialog(desktop_));
  EXPECT_TRUE(app_->running());
}

}  // namespace
}  // namespace velomir::e2e
