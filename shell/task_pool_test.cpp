#include "shell/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>

namespace velomir::shell {
namespace {

TEST(TaskPool, RunsEveryTaskBeforeItIsDestroyed) {
  std::atomic<int> ran{0};
  {
    TaskPool pool(2);
    for (int i = 0; i < 100; ++i) pool.spawn([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 100);
}

TEST(TaskPool, TasksRunOffTheCallingThread) {
  std::thread::id worker;
  {
    TaskPool pool(1);
    pool.spawn([&] { worker = std::this_thread::get_id(); });
  }
  EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(TaskPool, ThrowingTaskDoesNotStopThePoolAndIsReported) {
  std::atomic<int> ran{0};
  testing::internal::CaptureStderr();
  {
    TaskPool pool(1);
    pool.spawn([] { throw std::runtime_error("boom"); });
    pool.spawn([] { throw 42; });
    pool.spawn([&] { ++ran; });
  }
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_NE(said.find("a task failed: boom"), std::string::npos) << said;
  EXPECT_NE(said.find("a task failed with an exception of unknown type"), std::string::npos) << said;
}

}  // namespace
}  // namespace velomir::shell
