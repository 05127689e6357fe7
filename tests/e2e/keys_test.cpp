// The window's keys, pressed with xdotool on a virtual display against the real
// velomir: reload, zoom (keys and Ctrl with the wheel), back and forward, print, find,
// full screen and close, and the page's first say over them.
#include <gtest/gtest.h>

#include <set>

#include <glib.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/e2e/keys_fixture.hpp"
#include "tests/e2e/print_dialog.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;

class Keys : public KeysFixture {};

TEST_F(Keys, ReloadKeysLoadThePageAgain) {
  int loads = (*last("show", "/app/"))["loads"];
  for (const char* keys : {"ctrl+r", "F5"}) {
    SCOPED_TRACE(keys);
    press(keys);
    ASSERT_TRUE(eventually([&] { return (*last("show", "/app/"))["loads"] >= loads + 1; }, 15s))
        << all_reports();
    ASSERT_EQ((*last("show", "/app/"))["loads"], loads + 1) << all_reports();
    ++loads;
    ASSERT_TRUE(window_reaches("/app/")) << all_reports();
  }
  EXPECT_EQ(reports("show").size(), static_cast<std::size_t>(loads));
}

TEST_F(Keys, ZoomKeysAndWheelChangeThePageZoom) {
  const int normal = width();
  ASSERT_GT(normal, 0);
  // Zoomed in, a CSS pixel takes more screen pixels, so the page gets narrower.
  struct Step {
    std::function<void()> act;
    std::function<bool(int)> expect;
    const char* what;
  };
  const std::vector<Step> steps{
      {[&] { press("ctrl+plus"); }, [&](int w) { return w < normal; }, "ctrl+plus zooms in"},
      {[&] { press("ctrl+0"); }, [&](int w) { return w == normal; }, "ctrl+0 resets"},
      {[&] { press("ctrl+minus"); }, [&](int w) { return w > normal; }, "ctrl+minus zooms out"},
      {[&] { press("ctrl+equal"); }, [&](int w) { return w == normal; }, "ctrl+equal zooms in"},
      {[&] { wheel("ctrl", "4"); }, [&](int w) { return w < normal; }, "ctrl+wheel up zooms in"},
      {[&] { wheel("ctrl", "5"); }, [&](int w) { return w == normal; }, "ctrl+wheel down zooms out"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    ASSERT_TRUE(width_becomes(step.expect)) << "width " << width() << ", normal " << normal;
  }
  // The wheel alone scrolls; it does not zoom.
  wheel("", "5");
  press("ctrl+plus");
  ASSERT_TRUE(width_becomes([&](int w) { return w < normal; }));
  EXPECT_EQ(reports("width").size(), steps.size() + 1);
}

TEST_F(Keys, AltLeftAndRightWalkTheHistory) {
  press("n");
  ASSERT_TRUE(eventually([&] { return last("show", "/app/second.html").has_value(); }, 15s));
  ASSERT_TRUE(window_reaches("/app/second.html")) << all_reports();
  std::size_t shown = reports("show").size();

  press("alt+Left");
  ASSERT_TRUE(eventually([&] { return reports("show").size() >= shown + 1; }, 15s)) << all_reports();
  ASSERT_EQ(reports("show").size(), shown + 1) << all_reports();
  EXPECT_EQ(reports("show").back()["page"], "/app/");

  press("alt+Right");
  ASSERT_TRUE(eventually([&] { return reports("show").size() >= shown + 2; }, 15s)) << all_reports();
  ASSERT_EQ(reports("show").size(), shown + 2) << all_reports();
  EXPECT_EQ(reports("show").back()["page"], "/app/second.html");
}

// Ctrl+P is the user's own print, as in a browser: the engine's print dialog, never the
// print function the page put in place of window.print (which the bridge's print_page
// runs).
TEST_F(Keys, CtrlPOpensTheEnginesPrintDialogNotThePagesPrint) {
  press("ctrl+p");
  ASSERT_TRUE(desktop_.find_window(kPrintDialogTitle, 15s)) << all_reports();
  ASSERT_TRUE(cancel_print_dialog(desktop_));
  ASSERT_TRUE(window_reaches("/app/")) << all_reports();
  EXPECT_TRUE(reports("print").empty()) << all_reports();
}

// The page has first say over its keys: a key it handles itself (preventDefault) is
// the page's, and VeloMir's shortcut for it does nothing. Once the page leaves the
// keys again, the same keys print and open the find bar.
TEST_F(Keys, AKeyThePageHandlesIsThePages) {
  const int loads = (*last("show", "/app/"))["loads"];
  ASSERT_TRUE(press_and_wait("k", "keep")) << all_reports();
  const std::vector<std::string> kept{"ctrl+f", "ctrl+p", "F5",     "ctrl+r", "ctrl+plus",
                                      "ctrl+minus", "F3", "ctrl+g", "F11",    "Escape"};
  for (const std::string& keys : kept) {
    SCOPED_TRACE(keys);
    ASSERT_TRUE(press_and_wait(keys, "own")) << all_reports();
  }
  // Still the page's keyboard: had the find bar opened, F9 would go to its entry.
  ASSERT_TRUE(window_reaches("/app/")) << all_reports();
  ASSERT_TRUE(press_and_wait("k", "release")) << all_reports();
  // The page reports each key in the order it gets them: anything the kept keys had
  // set off in the window (a print, a reload, a zoom) would have shown by now.
  EXPECT_EQ(reports("own").size(), kept.size()) << all_reports();
  EXPECT_TRUE(reports("print").empty()) << all_reports();
  EXPECT_TRUE(desktop_.windows(kPrintDialogTitle).empty()) << "the kept Ctrl+P printed";
  EXPECT_TRUE(reports("width").empty()) << all_reports();
  EXPECT_EQ((*last("show", "/app/"))["loads"], loads) << all_reports();

  // Left to the window, Ctrl+P opens the print dialog and Ctrl+F the find bar, which
  // takes what is typed next.
  press("ctrl+p");
  ASSERT_TRUE(desktop_.find_window(kPrintDialogTitle, 15s)) << all_reports();
  ASSERT_TRUE(cancel_print_dialog(desktop_));
  const std::size_t before = report_count();
  press("ctrl+f");
  desktop_.xdotool({"key", "--delay", "50", "d", "o", "e", "l", "p", "u", "n", "t"});
  ASSERT_TRUE(eventually([&] {
    for (const json& selection : reports("selection", before)) {
      if (g_ascii_strcasecmp(selection.value("text", "").c_str(), "doelpunt") == 0) return true;
    }
    return false;
  }, 15s)) << all_reports();
  EXPECT_TRUE(reports("key", before).empty()) << all_reports();
  EXPECT_EQ(reports("own").size(), kept.size()) << all_reports();
}

// Ctrl+W and Ctrl+Q close the window even when the page would keep them.
TEST_F(Keys, CtrlWAndCtrlQCloseEvenWhenThePageKeepsThem) {
  for (const char* keys : {"ctrl+w", "ctrl+q"}) {
    SCOPED_TRACE(keys);
    if (!app_) launch();
    ASSERT_TRUE(press_and_wait("k", "keep")) << all_reports();
    press(keys);
    EXPECT_EQ(app_->wait(15s), std::optional<int>(0)) << app_->stderr_text();
    window_.clear();
    app_.reset();
  }
  EXPECT_TRUE(reports("own").empty()) << all_reports();
}

// Ctrl+F opens the find bar and takes the keyboard: what is typed searches the page,
// Enter steps through the three matches and round again, Shift+Enter steps back,
// Escape closes the bar and gives the keyboard back to the page.
TEST_F(Keys, CtrlFFindsInThePageAndEscapeClosesTheBar) {
  press("ctrl+f");
  desktop_.xdotool({"key", "--delay", "50", "d", "o", "e", "l", "p", "u", "n", "t"});
  // On a busy machine the bar may search while the word is half typed; what counts is
  // what it selects for the whole word.
  auto matches = [&] {
    std::vector<json> found;
    for (json& selection : reports("selection")) {
      std::string text = selection["text"];
      if (g_ascii_strcasecmp(text.c_str(), "doelpunt") == 0) found.push_back(std::move(selection));
    }
    return found;
  };
  ASSERT_TRUE(eventually([&] { return !matches().empty(); }, 15s)) << all_reports();
  for (int step = 1; step <= 3; ++step) {
    press("Return");
    ASSERT_TRUE(eventually([&] { return matches().size() >= 1u + step; }, 15s)) << all_reports();
  }
  auto selections = matches();
  ASSERT_EQ(selections.size(), 4u) << all_reports();
  std::set<int> places;
  for (const json& selection : selections) places.insert(selection["at"].get<int>());
  EXPECT_EQ(places.size(), 3u) << all_reports();                    // three matches...
  EXPECT_EQ(selections[3]["at"], selections[0]["at"]) << all_reports();  // ...and round again
  // Shift+Enter goes back, round the start to the last match.
  press("shift+Return");
  ASSERT_TRUE(eventually([&] { return matches().size() >= 5u; }, 15s)) << all_reports();
  EXPECT_EQ(matches()[4]["at"], selections[2]["at"]) << all_reports();

  // The bar's Escape is the window's: the page does not see it, but sees the next one.
  press("Escape");
  ASSERT_TRUE(window_reaches("/app/")) << all_reports();
  press("Escape");
  ASSERT_TRUE(eventually([&] { return !reports("escape").empty(); }, 15s)) << all_reports();
  EXPECT_EQ(reports("escape").size(), 1u) << all_reports();
}

TEST_F(Keys, CtrlWAndCtrlQCloseTheWindow) {
  press("ctrl+w");
  EXPECT_EQ(app_->wait(15s), std::optional<int>(0)) << app_->stderr_text();
  window_.clear();

  app_ = desktop_.launch_velomir({{"VELOMIR_SERVER", server_.origin()}});
  std::optional<std::string> window = desktop_.find_app_window(20s);
  ASSERT_TRUE(window) << app_->stderr_text();
  window_ = *window;
  press("ctrl+q");
  EXPECT_EQ(app_->wait(15s), std::optional<int>(0)) << app_->stderr_text();
  window_.clear();
}

// Full screen is a request to the window manager.
class KeysWithWindowManager : public Keys {
 protected:
  void SetUp() override {
    ASSERT_FALSE(manager_.failure()) << *manager_.failure();
    Keys::SetUp();
  }

  bool full_screen() const {
    return desktop_.window_property(window_, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") !=
           std::string::npos;
  }

  WindowManager manager_{desktop_};
};

TEST_F(KeysWithWindowManager, F11TogglesFullScreenAndEscapeLeavesIt) {
  ASSERT_FALSE(full_screen());
  press("F11");
  ASSERT_TRUE(eventually([&] { return full_screen(); }, 15s));
  press("F11");
  ASSERT_TRUE(eventually([&] { return !full_screen(); }, 15s));
  press("F11");
  ASSERT_TRUE(eventually([&] { return full_screen(); }, 15s));
  // The page sees Escape first; left by the page, it leaves full screen.
  press("Escape");
  ASSERT_TRUE(eventually([&] { return !full_screen(); }, 15s));
  ASSERT_TRUE(eventually([&] { return reports("escape").size() == 1u; }, 15s)) << all_reports();
  // With nothing of the window's to leave, Escape is only the page's.
  press("Escape");
  ASSERT_TRUE(eventually([&] { return reports("escape").size() == 2u; }, 15s)) << all_reports();
  EXPECT_FALSE(full_screen());
}

// A page that handles Escape itself (to close a dialog of its own, say) keeps it: the
// window stays in full screen.
TEST_F(KeysWithWindowManager, EscapeThePageKeepsLeavesFullScreenAlone) {
  press("F11");
  ASSERT_TRUE(eventually([&] { return full_screen(); }, 15s));
  ASSERT_TRUE(press_and_wait("k", "keep")) << all_reports();
  ASSERT_TRUE(press_and_wait("Escape", "own")) << all_reports();
  ASSERT_TRUE(window_reaches("/app/")) << all_reports();
  EXPECT_TRUE(full_screen());
  // Once the page leaves Escape, it leaves full screen again.
  ASSERT_TRUE(press_and_wait("k", "release")) << all_reports();
  press("Escape");
  ASSERT_TRUE(eventually([&] { return !full_screen(); }, 15s));
}

}  // namespace
}  // namespace velomir::e2e
