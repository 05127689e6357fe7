// Windows of the app live side by side: a new window without features (a link with
// target "_blank") is a window of its own that "main" can come in front of and back; a
// popup with features stays above the window that opened it and closes with it.
// Closing a window never closes another without asking its page, and closing "main"
// ends the app only after every page with something to lose has had its say. Under
// openbox, which stacks windows as a desktop does.
#include <sstream>

#include <gtest/gtest.h>

#include "tests/e2e/note_pages.hpp"

namespace velomir::e2e {
namespace {

class SideBySide : public NotePages {
 protected:
  void SetUp() override { ASSERT_FALSE(manager_.failure()) << *manager_.failure(); }

  // The app's windows from bottom to top, as the window manager stacks them.
  std::vector<std::string> stacking() const {
    std::string list = run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}, desktop_.environment());
    std::vector<std::string> ids;
    const auto at = list.find('#');
    if (at == std::string::npos) return ids;
    std::istringstream hex(list.substr(at + 1));
    for (std::string id; std::getline(hex, id, ',');) ids.push_back(std::to_string(std::stoul(id, nullptr, 16)));
    return ids;
  }

  bool above(const std::string& upper, const std::string& lower) const {
    std::vector<std::string> order = stacking();
    auto up = std::find(order.begin(), order.end(), upper);
    auto low = std::find(order.begin(), order.end(), lower);
    return up != order.end() && low != order.end() && up > low;
  }

  // Brings `window` to the front as a click on it in a task bar does, and waits until it
  // is above `other`, or the time is up.
  bool comes_in_front_of(const std::string& window, const std::string& other) {
    desktop_.xdotool({"windowactivate", "--sync", window});
    return eventually([&] { return above(window, other); }, 10s);
  }

  WindowManager manager_{desktop_};
};

TEST_F(SideBySide, ANewWindowAndMainComeInFrontOfEachOtherAndAPopupStaysAboveItsOpener) {
  launch();
  click(main_, 100, kNewWindowLinkY);
  std::optional<std::string> notebook = window_of("main.v");
  ASSERT_TRUE(notebook) << all_reports();
  EXPECT_EQ(transient_for(*notebook), "") << "a new window is nobody's dependant";
  EXPECT_TRUE(comes_in_front_of(main_, *notebook)) << "the new window stays in front of main";
  EXPECT_TRUE(comes_in_front_of(*notebook, main_));

  // A popup of the notebook's (a sign-in, say) is kept above the notebook, not above main.
  click(*notebook, 100, kPopupButtonY);
  std::optional<std::string> popup = window_of("main.v.p");
  ASSERT_TRUE(popup) << all_reports();
  EXPECT_EQ(transient_for(*popup), *notebook);
  ASSERT_TRUE(comes_in_front_of(main_, *notebook));
  desktop_.xdotool({"windowactivate", "--sync", *notebook});
  EXPECT_TRUE(eventually([&] { return above(*notebook, main_) && above(*popup, *notebook); }, 10s));
  EXPECT_TRUE(app_->running());
}

TEST_F(SideBySide, ClosingAWindowTakesItsPopupsAndLeavesEveryOtherWindow) {
  launch();
  click(main_, 100, kNewWindowLinkY);
  std::optional<std::string> notebook = window_of("main.v");
  ASSERT_TRUE(notebook) << all_reports();
  click(*notebook, 100, kNewWindowLinkY);
  std::optional<std::string> second = window_of("main.v.v");
  ASSERT_TRUE(second) << all_reports();
  desktop_.xdotool({"windowactivate", "--sync", *notebook});
  click(*notebook, 100, kPopupButtonY);
  ASSERT_TRUE(window_of("main.v.p")) << all_reports();

  desktop_.close_window(*notebook);
  EXPECT_TRUE(eventually([&] { return windows_of("main.v").empty() && windows_of("main.v.p").empty(); }, 20s))
      << "the notebook and its popup are still open";
  EXPECT_EQ(windows_of("main.v.v"), std::vector<std::string>{*second}) << "the window it opened went with it";
  EXPECT_EQ(desktop_.windows("VeloMir"), std::vector<std::string>{main_});
  EXPECT_TRUE(app_->running());
  // Each goes on as before: the second window takes what is typed.
  EXPECT_TRUE(type_into(*second, "main.v.v", "verder"));
}

TEST_F(SideBySide, ClosingMainAsksEveryPageWithSomethingToLoseFirst) {
  launch();
  click(main_, 100, kNewWindowLinkY);
  std::optional<std::string> notebook = window_of("main.v");
  ASSERT_TRUE(notebook) << all_reports();
  ASSERT_TRUE(type_into(*notebook, "main.v", "schrift"));

  desktop_.close_window(main_);
  std::optional<std::string> question = wait_for_question();
  ASSERT_TRUE(question) << "main closed and took the notebook without a word\n" << all_reports();
  EXPECT_EQ(transient_for(*question), *notebook);
  ASSERT_TRUE(answer("Escape"));
  // Staying calls the app's end off: both windows stay, the notebook with its text.
  EXPECT_EQ(desktop_.windows("VeloMir"), std::vector<std::string>{main_});
  EXPECT_EQ(windows_of("main.v"), std::vector<std::string>{*notebook});
  EXPECT_TRUE(type_into(*notebook, "main.v", " blijft", /*click_first=*/false));
  EXPECT_TRUE(app_->running());

  // Closing main again asks again; leaving ends the app.
  desktop_.close_window(main_);
  ASSERT_TRUE(answer("alt+v"));
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
}

}  // namespace
}  // namespace velomir::e2e
