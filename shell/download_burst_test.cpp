#include "shell/download_burst.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velomir::shell {
namespace {

using V = BurstVerdict;

// Each step is a download at the window's action count, or the user's answer.
struct Step {
  std::uint64_t actions;
  enum { download, allow, refuse } what;
  V verdict = V::start;  // for a download
};

void run(const char* name, const std::vector<Step>& steps) {
  DownloadBurst burst;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.what == Step::download) {
      EXPECT_EQ(burst.admit(step.actions), step.verdict) << name << ", step " << i;
    } else {
      burst.answer(step.what == Step::allow, step.actions);
    }
  }
}

TEST(DownloadBurst, OneDownloadPerActionTheRestAskOnce) {
  run("without any action", {{0, Step::download, V::start}, {0, Step::download, V::ask},
                             {0, Step::download, V::hold}, {0, Step::download, V::hold}});
  run("one per action", {{1, Step::download, V::start}, {2, Step::download, V::start},
                         {5, Step::download, V::start}});
  // The press on "Toestaan" is no new action: the burst goes on allowed.
  run("allowed", {{1, Step::download, V::start}, {1, Step::download, V::ask}, {2, Step::allow},
                  {2, Step::download, V::start}, {2, Step::download, V::start}});
  run("refused", {{1, Step::download, V::start}, {1, Step::download, V::ask}, {3, Step::refuse},
                  {3, Step::download, V::refuse}, {3, Step::download, V::refuse}});
  // The answer lasts until the user acts again; then one more starts, and the next asks.
  run("next action after a refusal", {{1, Step::download, V::start}, {1, Step::download, V::ask},
                                      {2, Step::refuse}, {3, Step::download, V::start},
                                      {3, Step::download, V::ask}});
  run("next action after an allowance", {{1, Step::download, V::start}, {1, Step::download, V::ask},
                                         {2, Step::allow}, {4, Step::download, V::start},
                                         {4, Step::download, V::ask}});
  // Presses while the question is open (the key that answers it by its mnemonic reaches
  // the page before the answer comes) start nothing: every download waits for the
  // answer, and the next press after it is a new action.
  run("action while asking, then allowed", {{1, Step::download, V::start}, {1, Step::download, V::ask},
                                            {2, Step::download, V::hold}, {3, Step::download, V::hold},
                                            {3, Step::allow}, {3, Step::download, V::start},
                                            {4, Step::download, V::start}, {4, Step::download, V::ask}});
  run("action while asking, then refused", {{1, Step::download, V::start}, {1, Step::download, V::ask},
                                            {2, Step::download, V::hold}, {2, Step::refuse},
                                            {2, Step::download, V::refuse}, {3, Step::download, V::start}});
}

}  // namespace
}  // namespace velomir::shell
