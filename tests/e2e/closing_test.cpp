// Nothing typed is lost on close: every way of closing lets the page's beforeunload
// speak first, and the user is asked "Deze pagina verlaten?"; "Blijven" keeps the
// window, the page and its text. A page with nothing to lose closes at once, and a page
// can't keep its window open: closing again while it asks closes, and a page that asks
// again and again gets one question per press of the user's.
#include <signal.h>

#include <gtest/gtest.h>

#include "tests/e2e/note_pages.hpp"

namespace velomir::e2e {
namespace {

class Closing : public NotePages {};

TEST_F(Closing, StayingKeepsTheTextAndLeavingCloses) {
  launch();
  ASSERT_TRUE(type_into(main_, "main", "notitie"));
  std::string text = "notitie";
  struct Way {
    const char* name;
    std::function<void()> close;
    const char* more;  // typed after staying
  };
  const Way ways[] = {
      {"Ctrl+W", [&] { press(main_, "ctrl+w"); }, " een"},
      {"the window manager's close", [&] { desktop_.close_window(main_); }, " twee"},
      {"Ctrl+Q", [&] { press(main_, "ctrl+q"); }, " drie"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::size_t asked = reports("asked", "main").size();
    way.close();
    std::optional<std::string> question = wait_for_question();
    ASSERT_TRUE(question) << all_reports();
    EXPECT_EQ(transient_for(*question), main_);
    ASSERT_GT(reports("asked", "main").size(), asked);
    EXPECT_EQ(reports("asked", "main").back()["asked"], text);
    ASSERT_TRUE(answer("Escape"));
    // The same page, with its text and the keyboard: what is typed next follows it.
    ASSERT_TRUE(type_into(main_, "main", way.more, /*click_first=*/false));
    text += way.more;
    EXPECT_TRUE(app_->running());
    EXPECT_EQ(reports("loaded", "main").size(), 1u) << all_reports();
  }
  desktop_.close_window(main_);
  ASSERT_TRUE(answer("alt+v"));
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << app_->stderr_text();
}

// Its note emptied again, the page asks nothing: the window closes at the first request.
TEST_F(Closing, APageWithNothingToLoseClosesAtOnce) {
  launch();
  ASSERT_TRUE(type_into(main_, "main", "x"));
  press(main_, "BackSpace");
  ASSERT_TRUE(reported("main", "typed", ""));
  press(main_, "ctrl+w");
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
  EXPECT_TRUE(questions().empty());
}

TEST_F(Closing, ClosingAgainWhileThePageAsksClosesAtOnce) {
  launch();
  ASSERT_TRUE(type_into(main_, "main", "notitie"));
  press(main_, "ctrl+w");
  ASSERT_TRUE(wait_for_question()) << all_reports();
  desktop_.close_window(main_);
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
}

TEST_F(Closing, CtrlWInTheQuestionClosesAgain) {
  launch();
  ASSERT_TRUE(type_into(main_, "main", "notitie"));
  desktop_.close_window(main_);
  std::optional<std::string> question = wait_for_question();
  ASSERT_TRUE(question) << all_reports();
  press(*question, "ctrl+w");
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
}

// Logging out (SIGTERM, SIGHUP) and Ctrl+C in a terminal end the app without a question
// that nobody may be there to answer, whatever the page holds.
class ClosingOnASignal : public Closing, public ::testing::WithParamInterface<int> {};

TEST_P(ClosingOnASignal, EndsTheAppWithoutAsking) {
  launch();
  ASSERT_TRUE(type_into(main_, "main", "notitie"));
  kill(app_->pid(), GetParam());
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
  EXPECT_TRUE(questions().empty());
}

INSTANTIATE_TEST_SUITE_P(StopSignals, ClosingOnASignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

// A page that asks whatever it holds, but was never typed or clicked in, has nothing of
// the user's to lose: it asks nothing, neither when it goes somewhere on its own nor on
// close.
TEST_F(Closing, APageTheUserNeverTouchedAsksNothing) {
  launch(Main::kEager);
  ASSERT_TRUE(reported("main", "shown", 5)) << "a question stopped the page\n" << all_reports();
  EXPECT_EQ(reports("asked", "main").size(), 4u) << all_reports();
  EXPECT_TRUE(questions().empty());
  desktop_.close_window(main_);
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
  EXPECT_TRUE(questions().empty());
}

// Once its note holds text, the page reloads itself ten times a second, and each reload
// asks. The user keeps it once; the page's next reloads are kept unasked (a question
// would stop the page, whose reloads go on). Closing asks once, and closing again closes.
TEST_F(Closing, APageThatAsksAgainAndAgainStillCloses) {
  launch(Main::kStorm);
  ASSERT_TRUE(type_into(main_, "main", "n"));
  ASSERT_TRUE(answer("Escape")) << all_reports();
  const std::size_t reloads = reports("reload", "main").size();
  ASSERT_TRUE(eventually([&] { return reports("reload", "main").size() >= reloads + 10; }, 30s)) << all_reports();
  EXPECT_TRUE(questions().empty());
  EXPECT_EQ(reports("loaded", "main").size(), 1u) << "the page was kept";

  press(main_, "ctrl+w");
  ASSERT_TRUE(wait_for_question()) << all_reports();
  EXPECT_EQ(questions().size(), 1u);
  press(main_, "ctrl+w");
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
}

}  // namespace
}  // namespace velomir::e2e
