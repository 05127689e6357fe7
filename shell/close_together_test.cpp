#include "shell/close_together.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

using Next = CloseTogether::Next;

TEST(CloseTogether, TheHeadIsAskedOnceEveryOtherHasGone) {
  CloseTogether together("main", {"app-2", "app-3"});
  EXPECT_EQ(together.start(), Next::kWait);
  EXPECT_EQ(together.gone("app-3"), Next::kWait);
  EXPECT_EQ(together.gone("app-3"), Next::kWait) << "gone twice counts once";
  EXPECT_EQ(together.gone("unrelated"), Next::kWait);
  EXPECT_EQ(together.gone("app-2"), Next::kAskHead);
  EXPECT_EQ(together.gone("app-2"), Next::kOver);
}

TEST(CloseTogether, AloneTheHeadIsAskedAtOnce) {
  CloseTogether together("main", {"main"});
  EXPECT_EQ(together.start(), Next::kAskHead);
}

TEST(CloseTogether, OneThatStaysCallsItOff) {
  CloseTogether together("main", {"app-2", "app-3"});
  EXPECT_EQ(together.stayed("unrelated"), Next::kWait);
  EXPECT_EQ(together.gone("app-2"), Next::kWait);
  EXPECT_EQ(together.stayed("app-3"), Next::kCalledOff);
  EXPECT_EQ(together.gone("app-3"), Next::kOver) << "its later close asks nothing of the head";
  EXPECT_EQ(together.start(), Next::kOver);
}

TEST(CloseTogether, TheHeadGoneFirstEndsIt) {
  CloseTogether together("app-2", {"app-4"});
  EXPECT_EQ(together.gone("app-2"), Next::kOver);
  EXPECT_EQ(together.gone("app-4"), Next::kOver);
}

}  // namespace
}  // namespace velomir::shell
