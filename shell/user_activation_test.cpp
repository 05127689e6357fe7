#include "shell/user_activation.hpp"
#include "shell/navigation_starts.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

using namespace std::chrono_literals;
using Clock = UserActivation::Clock;

TEST(UserActivation, OnePressAllowsOneThingWithinItsSpan) {
  const Clock::time_point t0 = Clock::now();
  UserActivation activation;
  EXPECT_FALSE(activation.consume(t0)) << "no press yet";

  activation.press(t0);
  EXPECT_TRUE(activation.fresh(t0 + 1s));
  EXPECT_TRUE(activation.consume(t0 + 1s));
  EXPECT_FALSE(activation.consume(t0 + 1s)) << "a second thing from the same press";

  activation.press(t0 + 2s);
  EXPECT_FALSE(activation.consume(t0 + 2s + UserActivation::kSpan + 1ms)) << "a press kept too long";

  activation.press(t0 + 10s);
  activation.press(t0 + 10s);  // pressing twice before acting still allows one thing
  EXPECT_TRUE(activation.consume(t0 + 10s));
  EXPECT_FALSE(activation.consume(t0 + 10s));
}

TEST(UserActivation, APressAfterANavigationBeganIsNotItsCause) {
  const Clock::time_point t0 = Clock::now();
  UserActivation activation;
  activation.press(t0 + 1s);
  EXPECT_FALSE(activation.consume_for(t0, t0 + 2s)) << "the page set off before the press";
  EXPECT_TRUE(activation.fresh(t0 + 2s)) << "the press stays for what the user does next";
  EXPECT_TRUE(activation.consume_for(t0 + 1s, t0 + 2s)) << "started by the press itself";
  EXPECT_FALSE(activation.consume_for(t0 + 1s, t0 + 2s));
}

TEST(NavigationStarts, KeepsEachAddresssLatestStartForAPresssSpan) {
  const Clock::time_point t0 = Clock::now();
  NavigationStarts starts;
  EXPECT_FALSE(starts.started("https://a/", t0));
  starts.note("https://a/", t0);
  starts.note("https://a/", t0 + 1s);
  EXPECT_EQ(starts.started("https://a/", t0 + 1s), t0 + 1s);
  EXPECT_FALSE(starts.started("https://b/", t0 + 1s));
  EXPECT_FALSE(starts.started("https://a/", t0 + 1s + NavigationStarts::kKept + 1ms)) << "too old to matter";

  // A redirect's address set off when the navigation it carries on did.
  starts.note_redirect("https://c/", t0 + 1500ms);
  EXPECT_EQ(starts.started("https://c/", t0 + 1500ms), t0 + 1s);

  // A page starting navigations without end holds a bounded record.
  for (int i = 0; i < 10000; ++i) starts.note("https://a/" + std::to_string(i), t0 + 2s);
  EXPECT_TRUE(starts.started("https://a/9999", t0 + 2s));
}

}  // namespace
}  // namespace velomir::shell
