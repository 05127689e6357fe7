// One connection attempt at a time: who runs one, who joins it, and which answers the
// app's own attempt keeps for the start page.
#include "app/connection_attempts.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velomir::app {
namespace {

// The answers one caller got, as text: "ok" or the error's message.
struct Answers {
  std::mutex mutex;
  std::vector<std::string> got;

  ConnectionAttempts::Answer collect() {
    return [this](const Result<void>& result) {
      std::lock_guard lock(mutex);
      got.push_back(result ? "ok" : result.error().message);
    };
  }
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return got;
  }
};

// An attempt that runs until the test lets it end, with the result the test gives.
class HeldAttempt {
 public:
  ConnectionAttempts::Attempt attempt() {
    return [this] {
      ++runs;
      started_.set_value();
      return release_.get_future().get();
    };
  }
  void wait_started() { started_.get_future().wait(); }
  void end(Result<void> result) { release_.set_value(std::move(result)); }

  std::atomic<int> runs{0};

 private:
  std::promise<void> started_;
  std::promise<Result<void>> release_;
};

ConnectionAttempts::Attempt counted(std::atomic<int>& runs, Result<void> result) {
  return [&runs, result] {
    ++runs;
    return result;
  };
}

TEST(ConnectionAttempts, CallsWhileOneRunsJoinItAndGetItsAnswer) {
  for (bool succeeds : {true, false}) {
    ConnectionAttempts attempts;
    HeldAttempt held;
    Answers first, second, third;
    std::thread runner([&] { attempts.join_or_run(held.attempt(), first.collect()); });
    held.wait_started();
    std::atomic<int> others{0};
    // Both return at once: nothing of theirs runs.
    attempts.join_or_run(counted(others, {}), second.collect());
    attempts.join_or_run(counted(others, {}), third.collect());
    EXPECT_TRUE(second.all().empty());
    held.end(succeeds ? Result<void>() : fail(ErrorCode::kOffline, "offline"));
    runner.join();

    const std::vector<std::string> expected{succeeds ? "ok" : "offline"};
    EXPECT_EQ(first.all(), expected);
    EXPECT_EQ(second.all(), expected);
    EXPECT_EQ(third.all(), expected);
    EXPECT_EQ(held.runs, 1);
    EXPECT_EQ(others, 0);

    // Once it ended, the next call makes an attempt of its own.
    Answers later;
    attempts.join_or_run(counted(others, fail("offline")), later.collect());
    EXPECT_EQ(others, 1);
    EXPECT_EQ(later.all(), std::vector<std::string>{"offline"});
  }
}

TEST(ConnectionAttempts, TheAppsOwnFailureWaitsForOneCall) {
  ConnectionAttempts attempts;
  std::atomic<int> runs{0};
  attempts.start(counted(runs, fail(ErrorCode::kOffline, "offline")));
  attempts.page_shown();  // the start page itself, shown after the attempt ended

  Answers start_page, retry;
  attempts.join_or_run(counted(runs, {}), start_page.collect());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(start_page.all(), std::vector<std::string>{"offline"});
  attempts.join_or_run(counted(runs, {}), retry.collect());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(retry.all(), std::vector<std::string>{"ok"});
}

TEST(ConnectionAttempts, TheAppsOwnSuccessCountsOnlyUntilTheWindowShowsAnotherPage) {
  ConnectionAttempts attempts;
  std::atomic<int> runs{0};
  attempts.start(counted(runs, {}));
  // The start page calls before the web app it was sent to is shown: nothing new runs.
  Answers late_start_page;
  attempts.join_or_run(counted(runs, fail("offline")), late_start_page.collect());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(late_start_page.all(), std::vector<std::string>{"ok"});

  // A start page shown after that (the engine crashed, say) connects anew.
  attempts.start(counted(runs, {}));
  attempts.page_shown();
  Answers reloaded_start_page;
  attempts.join_or_run(counted(runs, fail("offline")), reloaded_start_page.collect());
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(reloaded_start_page.all(), std::vector<std::string>{"offline"});
}

TEST(ConnectionAttempts, TheAppsOwnAttemptIsJoinedLikeAnyOther) {
  ConnectionAttempts attempts;
  HeldAttempt held;
  std::thread app([&] { attempts.start(held.attempt()); });
  held.wait_started();
  Answers start_page;
  std::atomic<int> runs{0};
  attempts.join_or_run(counted(runs, {}), start_page.collect());
  held.end(fail(ErrorCode::kOffline, "offline"));
  app.join();
  EXPECT_EQ(start_page.all(), std::vector<std::string>{"offline"});
  // Its answer went to the call that joined: nothing is kept for another.
  Answers retry;
  attempts.join_or_run(counted(runs, {}), retry.collect());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(retry.all(), std::vector<std::string>{"ok"});
}

// An attempt for an address from outside: none while another runs; a failure of its own
// is kept for nobody (the start page's retry probes anew), a success is kept like the
// app's own until the window shows another page.
TEST(ConnectionAttempts, AnAttemptNobodyWaitsOnKeepsOnlyItsSuccess) {
  ConnectionAttempts attempts;
  HeldAttempt held;
  std::thread app([&] { attempts.start(held.attempt()); });
  held.wait_started();
  std::atomic<int> runs{0};
  attempts.run_unless_running(counted(runs, {}));
  EXPECT_EQ(runs, 0);
  held.end(fail(ErrorCode::kOffline, "offline"));
  app.join();

  // The app's own failure stays for the start page.
  attempts.run_unless_running(counted(runs, fail(ErrorCode::kOffline, "offline")));
  EXPECT_EQ(runs, 1);
  Answers start_page;
  attempts.join_or_run(counted(runs, {}), start_page.collect());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(start_page.all(), std::vector<std::string>{"offline"});

  Answers retry;
  attempts.run_unless_running(counted(runs, fail(ErrorCode::kOffline, "offline")));
  attempts.join_or_run(counted(runs, {}), retry.collect());
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(retry.all(), std::vector<std::string>{"ok"});

  Answers late_start_page;
  attempts.run_unless_running(counted(runs, {}));
  attempts.join_or_run(counted(runs, fail("offline")), late_start_page.collect());
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(late_start_page.all(), std::vector<std::string>{"ok"});
}

TEST(ConnectionAttempts, AFaultInTheAttemptAnswersItsCallersAndEndsIt) {
  ConnectionAttempts attempts;
  std::promise<void> started, release;
  auto throwing = [&]() -> Result<void> {
    started.set_value();
    release.get_future().wait();
    throw std::runtime_error("bug");
  };
  Answers first, joined;
  std::thread runner([&] {
    EXPECT_THROW(attempts.join_or_run(throwing, first.collect()), std::runtime_error);
  });
  started.get_future().wait();
  std::atomic<int> runs{0};
  attempts.join_or_run(counted(runs, {}), joined.collect());
  release.set_value();
  runner.join();
  EXPECT_EQ(first.all(), std::vector<std::string>{"internal error"});
  EXPECT_EQ(joined.all(), std::vector<std::string>{"internal error"});

  Answers next;
  attempts.join_or_run(counted(runs, {}), next.collect());
  EXPECT_EQ(next.all(), std::vector<std::string>{"ok"});
}

}  // namespace
}  // namespace velomir::app
