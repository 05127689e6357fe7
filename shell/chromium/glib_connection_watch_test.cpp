// The pipe's watch on a GLib loop: an idle pipe lets the loop sleep, and messages still
// wake it. Counted at the loop's own poll, so nothing here waits on a clock.
#include "shell/chromium/glib_connection_watch.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "shell/chromium/pipe_framing.hpp"

namespace velomir::shell::chromium {
namespace {

// How many descriptors each poll of the loop found ready.
std::vector<int>* g_ready_per_poll = nullptr;

gint counting_poll(GPollFD* fds, guint count, gint timeout) {
  const gint ready = g_poll(fds, count, timeout);
  if (g_ready_per_poll) g_ready_per_poll->push_back(ready);
  return ready;
}

class GlibConnectionWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    int commands[2];
    int events[2];
    ASSERT_EQ(pipe2(commands, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(pipe2(events, O_CLOEXEC | O_NONBLOCK), 0);
    browser_reads_.reset(commands[0]);
    browser_writes_.reset(events[1]);
    connection_ = std::make_unique<DevToolsConnection>(UniqueFd(commands[1]), UniqueFd(events[0]));
    context_ = g_main_context_new();
    g_main_context_set_poll_func(context_, counting_poll);
    watch_ = std::make_unique<GlibConnectionWatch>(*connection_, context_);
    g_ready_per_poll = &ready_;
  }
  void TearDown() override {
    g_ready_per_poll = nullptr;
    watch_.reset();
    g_main_context_unref(context_);
  }

  // Loop iterations that don't block, as many as `count`.
  void turn(int count) {
    for (int i = 0; i < count; ++i) g_main_context_iteration(context_, FALSE);
  }

  UniqueFd browser_reads_;
  UniqueFd browser_writes_;
  std::unique_ptr<DevToolsConnection> connection_;
  GMainContext* context_ = nullptr;
  std::unique_ptr<GlibConnectionWatch> watch_;
  std::vector<int> ready_;
};

// A loop that found something ready at every poll while nothing happened would spin a
// core for as long as the app runs.
TEST_F(GlibConnectionWatchTest, AnIdlePipeLeavesNothingReadyForTheLoop) {
  turn(3);  // the watch's own start
  ready_.clear();
  turn(20);
  ASSERT_FALSE(ready_.empty());
  EXPECT_EQ(std::count(ready_.begin(), ready_.end(), 0), static_cast<long>(ready_.size()))
      << "polls with something ready: " << testing::PrintToString(ready_);
}

TEST_F(GlibConnectionWatchTest, ACommandIsWrittenAndAnEventArrivesThroughTheLoop) {
  connection_->send("Browser.getVersion", nlohmann::json::object(), nullptr);
  int events = 0;
  Subscription subscription = connection_->subscribe("Target.targetCreated", [&](const nlohmann::json&) { ++events; });
  turn(5);
  char buffer[4096];
  const ssize_t n = read(browser_reads_.get(), buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(buffer, static_cast<std::size_t>(n)).find("Browser.getVersion"), std::string::npos);
  EXPECT_FALSE(connection_->wants_to_write());

  const std::string event = frame_message(R"({"method":"Target.targetCreated","params":{}})");
  ASSERT_EQ(write(browser_writes_.get(), event.data(), event.size()), static_cast<ssize_t>(event.size()));
  turn(5);
  EXPECT_EQ(events, 1);
}

}  // namespace
}  // namespace velomir::shell::chromium
