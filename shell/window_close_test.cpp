/*
 * Plays the user, the page and the other windows against a bare WindowClose, with no engine: each
 * test calls it in some order and checks the step, answer or outcome it returns. A close goes
 * through requested, page_asks, user_answered and page_lets_go, and a page without a question
 * skips the middle two. A navigation question uses the same page_asks and user_answered calls with
 * no request before them, so the same answer has another outcome there. Each block starts with a
 * fresh object, because the state carries over from call to call.
 */
#include "shell/window_close.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

using Step = WindowClose::Step;
using Answer = WindowClose::Answer;
using Outcome = WindowClose::Outcome;

TEST(WindowClose, APageWithoutAQuestionClosesAtItsFirstRequest) {
  WindowClose close;
  EXPECT_EQ(close.requested(false), Step::kAskPage);
  EXPECT_TRUE(close.page_lets_go());
  EXPECT_TRUE(close.leaving());
}

TEST(WindowClose, StayingKeepsTheWindowAndTheNextCloseAsksAgain) {
  WindowClose close;
  ASSERT_EQ(close.requested(false), Step::kAskPage);
  EXPECT_EQ(close.page_asks(3), Answer::kAskUser);
  EXPECT_TRUE(close.asking());
  EXPECT_EQ(close.user_answered(false, 3), Outcome::kStayed);
  EXPECT_FALSE(close.leaving());
  EXPECT_FALSE(close.asking());
  // A later close is a new attempt: the page has its say again.
  EXPECT_EQ(close.requested(false), Step::kAskPage);
  // The number is 3 as before, yet the user is asked again. Staying during a close isn't held
  // against the page's next question, whereas a kept navigation gets kStay for the same number.
  EXPECT_EQ(close.page_asks(3), Answer::kAskUser);
  EXPECT_EQ(close.user_answered(true, 3), Outcome::kEngineCloses);
  EXPECT_TRUE(close.page_lets_go());
}

TEST(WindowClose, ASecondRequestWhileThePageDecidesOrAsksClosesAtOnce) {
  {
    WindowClose close;  // a page that never answers
    ASSERT_EQ(close.requested(false), Step::kAskPage);
    // The second request doesn't wait for the page, so one that hangs can't hold its window open.
    // The third returns kNone, so the close isn't started twice.
    EXPECT_EQ(close.requested(false), Step::kCloseAtOnce);
    EXPECT_TRUE(close.leaving());
    EXPECT_EQ(close.requested(false), Step::kNone) << "already going";
  }
  {
    WindowClose close;  // the question is shown
    ASSERT_EQ(close.requested(false), Step::kAskPage);
    ASSERT_EQ(close.page_asks(1), Answer::kAskUser);
    EXPECT_EQ(close.requested(false), Step::kCloseAtOnce);
    EXPECT_EQ(close.user_answered(false, 1), Outcome::kNone) << "a late answer keeps nothing";
    EXPECT_TRUE(close.leaving());
  }
}

TEST(WindowClose, APageAsksOncePerCloseAttempt) {
  WindowClose close;
  ASSERT_EQ(close.requested(false), Step::kAskPage);
  ASSERT_EQ(close.page_asks(1), Answer::kAskUser);
  // The extra question is let through without touching the open one: the answer below still counts
  // and yields kEngineCloses.
  EXPECT_EQ(close.page_asks(1), Answer::kLeave) << "a second question while the first is open";
  ASSERT_EQ(close.user_answered(true, 1), Outcome::kEngineCloses);
  EXPECT_EQ(close.page_asks(1), Answer::kLeave) << "asking after the user let it go";
  EXPECT_TRUE(close.page_lets_go());
}

TEST(WindowClose, AKeptNavigationIsKeptUnaskedUntilTheUserPressesAgain) {
  WindowClose close;
  EXPECT_EQ(close.page_asks(5), Answer::kAskUser);
  EXPECT_EQ(close.user_answered(false, 5), Outcome::kNavigationKept);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(close.page_asks(5), Answer::kStay) << "the page's storm";
  EXPECT_FALSE(close.asking());
  // The refusal belongs to the number 5. Any number of tries with it get kStay and show nothing,
  // while 6 opens the question anew.
  EXPECT_EQ(close.page_asks(6), Answer::kAskUser) << "after a press of the user's";
  EXPECT_EQ(close.user_answered(true, 6), Outcome::kNavigates);
  EXPECT_EQ(close.page_asks(6), Answer::kAskUser) << "leaving keeps no answer";
}

TEST(WindowClose, ACloseWhileANavigationQuestionIsShownTakesThatQuestion) {
  {
    WindowClose close;  // alone: the shown question now decides the close
    ASSERT_EQ(close.page_asks(1), Answer::kAskUser);
    // Nothing to do yet, since a question is already on screen and its answer will now settle the
    // close.
    EXPECT_EQ(close.requested(false), Step::kNone);
    EXPECT_EQ(close.user_answered(true, 1), Outcome::kCloseAtOnce) << "the engine won't close it";
  }
  {
    WindowClose close;
    ASSERT_EQ(close.page_asks(1), Answer::kAskUser);
    ASSERT_EQ(close.requested(false), Step::kNone);
    // The same answer without the close would be kNavigationKept, as in the test above; the
    // request in between turns it into kStayed.
    EXPECT_EQ(close.user_answered(false, 1), Outcome::kStayed);
    EXPECT_FALSE(close.leaving());
  }
  {
    WindowClose close;  // with others first: the page is kept, asked after them
    ASSERT_EQ(close.page_asks(1), Answer::kAskUser);
    // The argument true means other windows have to be asked first. The shown question is given
    // up, and the page gets a new one only after others_gone.
    EXPECT_EQ(close.requested(true), Step::kKeepPageAskOthers);
    EXPECT_EQ(close.page_asks(1), Answer::kStay) << "no question while the others are asked";
    EXPECT_EQ(close.others_gone(), Step::kAskPage);
    EXPECT_EQ(close.page_asks(1), Answer::kAskUser);
  }
  {
    WindowClose close;  // enlisted by another's close
    ASSERT_EQ(close.page_asks(1), Answer::kAskUser);
    // Being enlisted takes over a shown question just as the user's own request does.
    EXPECT_EQ(close.enlisted(), Step::kNone);
    EXPECT_EQ(close.user_answered(true, 1), Outcome::kCloseAtOnce);
  }
}

TEST(WindowClose, TheHeadWaitsForTheOthersAndAskedAgainClosesAtOnce) {
  {
    WindowClose close;
    EXPECT_EQ(close.requested(true), Step::kAskOthers);
    EXPECT_EQ(close.others_gone(), Step::kAskPage);
    EXPECT_EQ(close.others_gone(), Step::kNone) << "once";
  }
  {
    WindowClose close;
    ASSERT_EQ(close.requested(true), Step::kAskOthers);
    // Calls the attempt off, so a late others_gone finds nothing to go on with, and the next
    // request starts from the beginning instead of counting as a second one.
    close.others_stayed();
    EXPECT_FALSE(close.leaving());
    EXPECT_EQ(close.others_gone(), Step::kNone) << "called off: nothing to ask";
    EXPECT_EQ(close.requested(false), Step::kAskPage) << "a new attempt";
  }
  {
    WindowClose close;
    ASSERT_EQ(close.requested(true), Step::kAskOthers);
    // Pressing close again overrides the wait for the other windows as well, not only the wait for
    // the page.
    EXPECT_EQ(close.requested(true), Step::kCloseAtOnce);
  }
}

TEST(WindowClose, EnlistingJoinsACloseThatRunsAndAsksAnOpenPage) {
  WindowClose open;
  EXPECT_EQ(open.enlisted(), Step::kAskPage);
  EXPECT_EQ(open.enlisted(), Step::kNone) << "its close runs: its outcome counts";

  WindowClose waiting;
  ASSERT_EQ(waiting.requested(true), Step::kAskOthers);
  // Enlisting may be repeated without harm: it returns kNone where a second requested would return
  // kCloseAtOnce.
  EXPECT_EQ(waiting.enlisted(), Step::kNone);
  EXPECT_FALSE(waiting.leaving()) << "enlisting is no second request of the user's";
}

TEST(WindowClose, APageTheUserNeverPressedInAsksNothing) {
  WindowClose close;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(close.page_asks(0), Answer::kLeave) << "its own navigations";
  EXPECT_FALSE(close.asking());
  ASSERT_EQ(close.requested(false), Step::kAskPage);
  // The number 0 stands for a page without a press, and it gets kLeave inside a close attempt too,
  // so the close goes on without a dialog.
  EXPECT_EQ(close.page_asks(0), Answer::kLeave);
  EXPECT_TRUE(close.page_lets_go());
}

TEST(WindowClose, APageClosingItselfOutsideAnAttemptIsNoCloseOfOurs) {
  WindowClose close;
  // With no attempt running this returns false and leaves the state as it was.
  EXPECT_FALSE(close.page_lets_go());
  EXPECT_FALSE(close.leaving());
  close.leave_at_once();
  EXPECT_TRUE(close.leaving());
  // After leave_at_once even a page with a press gets no question, though no close was ever
  // requested.
  EXPECT_EQ(close.page_asks(1), Answer::kLeave);
}

}  // namespace
}  // namespace velomir::shell
