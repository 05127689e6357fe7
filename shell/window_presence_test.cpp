#include "shell/window_presence.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velomir::shell {
namespace {

// An answer: true, false, or the question failed (nullopt).
using Answer = std::optional<bool>;

struct Case {
  Answer focused, minimized, visible;
  bool in_front;
  std::string asked;  // the questions asked, in order: f(ocused), m(inimized), v(isible)
};

TEST(WindowPresence, FocusedNotMinimizedAndVisibleWithFailuresCountedTheSafeWay) {
  const Answer error = std::nullopt;
  const std::vector<Case> cases = {
      {true, false, true, true, "fmv"},
      {false, false, true, false, "f"},
      {error, false, true, false, "f"},  // unknown focus: not in front
      {true, true, true, false, "fm"},
      {true, error, true, true, "fmv"},  // unknown minimized state: not minimized
      {true, error, false, false, "fmv"},
      {true, false, false, false, "fmv"},
      {true, false, error, true, "fmv"},  // unknown visibility: visible
      {true, error, error, true, "fmv"},
      {error, error, error, false, "f"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::string asked;
    auto question = [&asked](char name, Answer answer) -> PresenceQuestion {
      return [&asked, name, answer]() -> Result<bool> {
        asked += name;
        if (!answer) return fail("the window is closed");
        return *answer;
      };
    };
    bool in_front = in_front_of_user(question('f', c.focused), question('m', c.minimized),
                                     question('v', c.visible));
    EXPECT_EQ(in_front, c.in_front) << "case " << i;
    EXPECT_EQ(asked, c.asked) << "case " << i;
  }
}

}  // namespace
}  // namespace velomir::shell
