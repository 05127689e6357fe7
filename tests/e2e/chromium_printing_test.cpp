// A page's print() on the Chromium engine, in the real velomir: Chromium's print preview
// opens only after a real click in the page, one per click, and for the bridge's
// print_page without one. The preview covers the page (one colour here) while it is
// open, and the page's print() returns only once it has closed: so a print() that
// returns while nobody closed anything opened none that stayed.
#include <sstream>

#include <gtest/gtest.h>

#include "config/app_config.hpp"
#include "tests/e2e/web_app_fixture.hpp"

namespace velomir::e2e {
namespace {

constexpr const char* kPageColour = "2a7d4f";
// The preview's own button ("Opslaan"/"Save"), drawn once its page is up.
constexpr const char* kPreviewButtonColour = "0b57d0";

bool shows(const Desktop& desktop, const std::string& window, const char* colour) {
  std::istringstream text(run({fixture_binary("x11-color-box"), window, colour}, desktop.environment()));
  int x = 0, y = 0, width = 0, height = 0;
  return static_cast<bool>(text >> x >> y >> width >> height);
}

// The page uncovered: no preview over it.
bool page_shows(const Desktop& desktop, const std::string& window) {
  return shows(desktop, window, kPageColour) && !shows(desktop, window, kPreviewButtonColour);
}

// Velomir's Chromium window: the one visible window of the desktop entry's class.
std::optional<std::string> chromium_window(const Desktop& desktop) {
  std::optional<std::string> found;
  eventually([&] {
    std::istringstream lines(
        desktop.xdotool({"search", "--onlyvisible", "--class", std::string(config::kIdentifier)}));
    std::string line;
    if (std::getline(lines, line) && !line.empty()) found = line;
    return found.has_value();
  }, std::chrono::seconds(20));
  return found;
}

// "print" prints at once; "printOnClick" prints `times` times from the next click's
// handler, after telling the test it listens; each tells how many print() calls returned.
const std::string kPrintingPage = std::string("document.documentElement.style.background = '#") + kPageColour +
                                  "'; document.body.style.visibility = 'hidden';" + R"JS(
velomirTest.actions.print = () => { print(); return 'returned'; };
velomirTest.actions.printOnClick = (step) => new Promise((done) => {
  addEventListener('click', () => {
    let returned = 0;
    for (let i = 0; i < step.times; ++i) { print(); ++returned; }
    done(returned);
  }, { once: true });
  velomirTest.post({ event: 'listening' });
});
)JS";

class ChromiumPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_.launch(desktop_, {{"VELOMIR_ENGINE", "chromium"}}));
    std::optional<std::string> window = chromium_window(desktop_);
    ASSERT_TRUE(window) << app_.velomir().stderr_text();
    window_ = *window;
    ASSERT_TRUE(eventually([&] { return page_shows(desktop_, window_); }, 20s));
  }

  bool page_drawn_again() const { return eventually([&] { return page_shows(desktop_, window_); }, 20s); }
  bool preview_opens() const {
    return eventually([&] { return shows(desktop_, window_, kPreviewButtonColour); }, 20s);
  }

  // Escape cancels the preview once it has the keyboard, which it may not have at first.
  ::testing::AssertionResult close_preview() const {
    bool closed = eventually([&] {
      desktop_.xdotool({"key", "--clearmodifiers", "--window", window_, "Escape"});
      return eventually([&] { return page_shows(desktop_, window_); }, std::chrono::seconds(1));
    }, std::chrono::seconds(20), std::chrono::milliseconds(0));
    if (closed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the print preview did not close";
  }

  // Arms the page's click handler and clicks once in the page.
  int click_to_print(int times) {
    int step = app_.post({{"action", "printOnClick"}, {"times", times}});
    EXPECT_TRUE(app_.wait_for_events("listening", 1, std::chrono::seconds(20)));
    desktop_.xdotool({"mousemove", "--window", window_, "300", "300", "click", "1"});
    return step;
  }

  Desktop desktop_;
  ScriptedWebApp app_{kPrintingPage};
  std::string window_;
};

TEST_F(ChromiumPrinting, APrintFromAScriptWithoutAPressOpensNoPreviewAndTheScriptGoesOn) {
  for (int round = 0; round < 3; ++round) {
    Json outcome = app_.run({{"action", "print"}});
    ASSERT_EQ(outcome["value"], "returned") << outcome;
  }
  // The refused previews' moment over the page is gone once Chromium has drawn again.
  EXPECT_TRUE(page_drawn_again());
  EXPECT_TRUE(app_.velomir().running());
}

TEST_F(ChromiumPrinting, AClickInThePageOpensThePreviewWhichHoldsTheScriptUntilItCloses) {
  int step = click_to_print(1);
  ASSERT_TRUE(preview_opens()) << "no print preview after a click";
  EXPECT_TRUE(app_.outcome(step, std::chrono::milliseconds(0)).is_null());  // print() waits
  ASSERT_TRUE(close_preview());
  Json outcome = app_.outcome(step, std::chrono::seconds(20));
  EXPECT_EQ(outcome["value"], 1) << outcome;

  // The click is used up: a print() from the script after it opens nothing.
  Json later = app_.run({{"action", "print"}});
  EXPECT_EQ(later["value"], "returned") << later;
  EXPECT_TRUE(page_drawn_again());
}

TEST_F(ChromiumPrinting, TheAppsPrintPageOpensThePreviewWithoutAPress) {
  int step = app_.post({{"calls", Json::array({bridge_call("print_page")})}});
  ASSERT_TRUE(preview_opens()) << "no print preview for print_page";
  ASSERT_TRUE(close_preview());
  Json outcome = app_.outcome(step, std::chrono::seconds(20));
  EXPECT_EQ(outcome["answers"], Json::array({fulfilled(nullptr)})) << outcome;

  // print_page's request was used up by its own print.
  Json later = app_.run({{"action", "print"}});
  EXPECT_EQ(later["value"], "returned") << later;
  EXPECT_TRUE(page_drawn_again());
}

// Chromium's own print key, as the user presses it in the page: a press, then the preview.
TEST_F(ChromiumPrinting, ThePrintKeyOpensThePreview) {
  desktop_.xdotool({"windowfocus", "--sync", window_});
  desktop_.xdotool({"key", "--clearmodifiers", "--window", window_, "ctrl+p"});
  ASSERT_TRUE(preview_opens()) << "no print preview for Ctrl+P";
  ASSERT_TRUE(close_preview());
  EXPECT_TRUE(app_.velomir().running());
}

// Twenty print() calls from one click: the first opens the preview; once it is closed,
// the other nineteen return without one staying open.
TEST_F(ChromiumPrinting, AStormOfPrintsFromOneClickOpensOnePreview) {
  int step = click_to_print(20);
  ASSERT_TRUE(preview_opens()) << "no print preview after a click";
  ASSERT_TRUE(close_preview());
  Json outcome = app_.outcome(step, std::chrono::seconds(30));
  EXPECT_EQ(outcome["value"], 20) << outcome;
  EXPECT_TRUE(page_drawn_again());
  EXPECT_TRUE(app_.velomir().running());
}

}  // namespace
}  // namespace velomir::e2e
