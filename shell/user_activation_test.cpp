#include "shell/user_activation.hpp"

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
  EXPECT_FALSE(activation.consume(t0 + 2s)) << "an expired press stays spent";

  activation.press(t0 + 10s);
  activation.press(t0 + 10s);  // pressing twice before acting still allows one thing
  EXPECT_TRUE(activation.consume(t0 + 10s));
  EXPECT_FALSE(activation.consume(t0 + 10s));
}

}  // namespace
}  // namespace velomir::shell
