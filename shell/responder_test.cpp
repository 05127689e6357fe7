#include <gtest/gtest.h>

#include <vector>

#include "shell/shell.hpp"

namespace velomir::shell {
namespace {

struct Recorded {
  bool ok;
  Json value;
};

Responder recording(std::vector<Recorded>& answers) {
  return Responder([&answers](bool ok, Json value) { answers.push_back({ok, std::move(value)}); });
}

TEST(Responder, AnswersExactlyOnce) {
  std::vector<Recorded> answers;
  {
    Responder responder = recording(answers);
    responder.resolve(true);
    responder.reject("late");
    responder.resolve(nullptr);
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].ok);
  EXPECT_EQ(answers[0].value, Json(true));
}

TEST(Responder, DroppedUnansweredRejects) {
  std::vector<Recorded> answers;
  { Responder responder = recording(answers); }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].ok);
  EXPECT_TRUE(answers[0].value.is_string());
}

TEST(Responder, MovedFromDoesNotAnswer) {
  std::vector<Recorded> answers;
  {
    Responder first = recording(answers);
    Responder second = std::move(first);
    second.resolve(1);
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value, Json(1));
}

TEST(Responder, OverwrittenUnansweredRejects) {
  std::vector<Recorded> answers;
  std::vector<Recorded> other;
  Responder target = recording(answers);
  target = recording(other);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].ok);
  target.resolve(nullptr);
  EXPECT_EQ(other.size(), 1u);
}

}  // namespace
}  // namespace velomir::shell
