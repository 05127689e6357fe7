#include "shell/page_dialog_turns.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

const PageAsker kTop{"https://app.example", "https://app.example/app/", true};
const PageAsker kFrame{"https://ads.example", "https://ads.example/frame", false};

TEST(PageDialogTurns, AnAnnouncedDialogShowsWithItsAsker) {
  PageDialogTurns turns;
  turns.announced(PageDialogKind::kConfirm, kFrame);
  std::optional<PageAsker> asker = turns.arrived(PageDialogKind::kConfirm, 0);
  ASSERT_TRUE(asker);
  EXPECT_EQ(asker->origin, kFrame.origin);
  EXPECT_FALSE(asker->top_document);
  EXPECT_TRUE(turns.showing());
  turns.answered();
  turns.returned();
  EXPECT_FALSE(turns.showing());
}

TEST(PageDialogTurns, ADialogNobodyAnnouncedIsAnsweredAtOnce) {
  PageDialogTurns turns;
  EXPECT_FALSE(turns.arrived(PageDialogKind::kAlert, 0)) << "never announced";

  turns.announced(PageDialogKind::kAlert, kTop);
  ASSERT_TRUE(turns.arrived(PageDialogKind::kAlert, 0));
  turns.answered();
  EXPECT_FALSE(turns.arrived(PageDialogKind::kAlert, 0)) << "an announcement is good for one dialog";

  turns.announced(PageDialogKind::kAlert, kTop);
  turns.returned();
  EXPECT_FALSE(turns.arrived(PageDialogKind::kAlert, 0)) << "the announced call was over without one";

  turns.announced(PageDialogKind::kAlert, kTop);
  EXPECT_FALSE(turns.arrived(PageDialogKind::kPrompt, 0)) << "a dialog of another kind";
  EXPECT_FALSE(turns.arrived(PageDialogKind::kAlert, 0)) << "and the announcement went with it";
}

TEST(PageDialogTurns, DialogsNeverStack) {
  PageDialogTurns turns;
  turns.announced(PageDialogKind::kAlert, kTop);
  ASSERT_TRUE(turns.arrived(PageDialogKind::kAlert, 0));
  turns.announced(PageDialogKind::kPrompt, kFrame);
  EXPECT_FALSE(turns.arrived(PageDialogKind::kPrompt, 0)) << "one is still shown";
  turns.answered();
  turns.announced(PageDialogKind::kPrompt, kFrame);
  EXPECT_TRUE(turns.arrived(PageDialogKind::kPrompt, 0));
}

TEST(PageDialogTurns, AfterACloseDialogsWaitForTheUsersNextPress) {
  PageDialogTurns turns;
  turns.close_requested(3);
  for (int i = 0; i < 5; ++i) {
    turns.announced(PageDialogKind::kAlert, kTop);
    EXPECT_FALSE(turns.arrived(PageDialogKind::kAlert, 3)) << "a page looping while its window closes";
    turns.returned();
  }
  turns.announced(PageDialogKind::kAlert, kTop);
  ASSERT_TRUE(turns.arrived(PageDialogKind::kAlert, 4)) << "the user stayed and pressed in the page";
  turns.answered();
  turns.announced(PageDialogKind::kAlert, kTop);
  EXPECT_TRUE(turns.arrived(PageDialogKind::kAlert, 4)) << "and dialogs show as before";
}

}  // namespace
}  // namespace velomir::shell
