#include "shell/page_activation.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

using namespace std::chrono_literals;
using Clock = PageActivation::Clock;

TEST(PageActivation, AWindowOpensOnlyForTheTopDocumentsOwnPressOncePerPress) {
  const Clock::time_point t0 = Clock::now();
  PageActivation page;
  EXPECT_FALSE(page.may_open_window(t0)) << "no press at all";

  page.press(t0);
  EXPECT_FALSE(page.may_open_window(t0)) << "a press the top document never reported: a frame's";

  page.press(t0 + 1s);
  page.top_document_pressed();
  EXPECT_TRUE(page.may_open_window(t0 + 1s));
  EXPECT_FALSE(page.may_open_window(t0 + 1s)) << "a second window from the same press";

  page.press(t0 + 2s);
  page.top_document_pressed();
  page.press(t0 + 3s);  // then a press in a frame
  EXPECT_FALSE(page.may_open_window(t0 + 3s)) << "the latest press is the frame's";

  page.press(t0 + 4s);
  page.top_document_pressed();
  EXPECT_FALSE(page.may_open_window(t0 + 4s + UserActivation::kSpan + 1ms)) << "a press kept too long";
}

TEST(PageActivation, AHandOffNeedsAPressBeforeItsNavigationSetOffAndUsesItUp) {
  const Clock::time_point t0 = Clock::now();
  PageActivation page;
  EXPECT_FALSE(page.may_hand_off("https://other.example/", t0)) << "no press";

  page.navigation_started("https://other.example/a", t0);
  page.press(t0 + 1s);
  EXPECT_FALSE(page.may_hand_off("https://other.example/a", t0 + 2s)) << "the page set off before the press";
  EXPECT_TRUE(page.may_hand_off("https://other.example/b", t0 + 2s)) << "a navigation never seen: the press";
  EXPECT_FALSE(page.may_hand_off("https://other.example/b", t0 + 2s)) << "one hand-off per press";

  // A redirect carries on the navigation the press started.
  page.press(t0 + 3s);
  page.navigation_started("https://app.example/go", t0 + 3s);
  page.navigation_redirected("https://other.example/landing", t0 + 4s);
  EXPECT_TRUE(page.may_hand_off("https://other.example/landing", t0 + 4s));

  // Opening a window and handing off share the one press.
  page.press(t0 + 5s);
  page.top_document_pressed();
  EXPECT_TRUE(page.may_open_window(t0 + 5s));
  EXPECT_FALSE(page.may_hand_off("mailto:a@example.org", t0 + 5s));
  EXPECT_EQ(page.presses(), 3u);
}

TEST(PageActivation, AChoiceInTheWindowsMenuIsOnePressWorthOneWindowOrHandOff) {
  const Clock::time_point t0 = Clock::now();
  PageActivation page;
  page.menu_chosen(t0);
  EXPECT_TRUE(page.may_open_window(t0)) << "no script of the page saw it: the top document's own";
  EXPECT_FALSE(page.may_open_window(t0)) << "a second window from the same choice";
  EXPECT_FALSE(page.may_hand_off("https://other.example/", t0));

  // The right click that opened the menu, reported and unused: the choice takes its
  // place, and what the choice opens leaves nothing for the page.
  page.press(t0 + 1s);
  page.top_document_pressed();
  page.menu_chosen(t0 + 2s);
  EXPECT_TRUE(page.may_hand_off("https://other.example/", t0 + 2s));
  EXPECT_FALSE(page.may_open_window(t0 + 2s));
  EXPECT_FALSE(page.may_hand_off("https://other.example/", t0 + 2s));

  page.menu_chosen(t0 + 3s);
  EXPECT_FALSE(page.may_open_window(t0 + 3s + UserActivation::kSpan + 1ms)) << "a choice kept too long";
  EXPECT_EQ(page.presses(), 4u);

  PageActivation printing;
  printing.menu_chosen(t0);
  EXPECT_FALSE(printing.may_print(t0)) << "a choice in the menu is no press for the page's print()";
}

TEST(PageActivation, APrintDialogOpensOncePerPressAndNeverWhileOneIsOpen) {
  const Clock::time_point t0 = Clock::now();
  PageActivation page;
  EXPECT_FALSE(page.may_print(t0)) << "no press at all";

  page.press(t0);
  EXPECT_TRUE(page.may_print(t0)) << "a press in a frame counts too: the engine doesn't say who asks";
  page.press(t0 + 1s);
  EXPECT_FALSE(page.may_print(t0 + 1s)) << "while the dialog is open";
  page.print_closed();
  EXPECT_TRUE(page.may_print(t0 + 1s)) << "the press that came while it was open";
  page.print_closed();
  EXPECT_FALSE(page.may_print(t0 + 1s)) << "a second dialog from the same press";

  // A print leaves the press for what the user meant by it, and the other way round.
  page.press(t0 + 2s);
  page.top_document_pressed();
  EXPECT_TRUE(page.may_print(t0 + 2s));
  page.print_closed();
  EXPECT_TRUE(page.may_open_window(t0 + 2s));
  page.press(t0 + 3s);
  EXPECT_TRUE(page.may_hand_off("https://other.example/", t0 + 3s));
  EXPECT_TRUE(page.may_print(t0 + 3s));
  page.print_closed();

  // The engine holds a page's print() while the page loads: a press waits longer for
  // it than for a new window, but not for ever.
  page.press(t0 + 4s);
  EXPECT_TRUE(page.may_print(t0 + 4s + UserActivation::kSpan + 1s));
  page.print_closed();
  page.press(t0 + 5s);
  EXPECT_FALSE(page.may_print(t0 + 5s + PageActivation::kPrintSpan + 1ms)) << "a press kept too long";
}

TEST(PageActivation, ThePrintTheAppAsksForNeedsNoPressButStillOneDialogAtATime) {
  const Clock::time_point t0 = Clock::now();
  PageActivation page;
  // Two requests in quick succession, both made before the first one's dialog opens.
  EXPECT_TRUE(page.app_asks_to_print(t0));
  EXPECT_TRUE(page.app_asks_to_print(t0));
  EXPECT_TRUE(page.may_print(t0 + 1s));
  EXPECT_FALSE(page.may_print(t0 + 1s)) << "while the first request's dialog is open";
  EXPECT_FALSE(page.app_asks_to_print(t0 + 1s)) << "a request while a dialog is open is dropped";
  page.print_closed();
  EXPECT_TRUE(page.may_print(t0 + 2s)) << "the second request's own";
  page.print_closed();
  EXPECT_FALSE(page.may_print(t0 + 2s)) << "both requests used";

  // A request whose page printed nothing (its own print function did something else)
  // lets nothing print once its span is over.
  EXPECT_TRUE(page.app_asks_to_print(t0 + 3s));
  EXPECT_FALSE(page.may_print(t0 + 3s + PageActivation::kPrintSpan + 1ms));

  // The app's request leaves an unused press alone.
  const Clock::time_point t1 = t0 + 2 * PageActivation::kPrintSpan;
  page.press(t1);
  EXPECT_TRUE(page.app_asks_to_print(t1));
  EXPECT_TRUE(page.may_print(t1));
  page.print_closed();
  EXPECT_TRUE(page.may_print(t1)) << "the press's own dialog";
}

}  // namespace
}  // namespace velomir::shell
