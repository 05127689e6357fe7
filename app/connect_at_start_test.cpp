// The app's own connection attempt, started when the window "main" opens, against a
// real server on 127.0.0.1, on the in-memory shell: the start page's call shares it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "app/connection_attempts.hpp"
#include "app/test_support/app_on_fake_shell.hpp"
#include "app/test_support/held_config_server.hpp"

namespace velomir::app {
namespace {

using shell::Json;
using shell::fake::PendingAnswer;
using shell::fake::RunningApp;
using test_support::HeldConfigServer;

class ConnectAtStart : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(running_) << running_.error().message;
    main_ = running_->window("main");
    ASSERT_TRUE(main_);
  }

  PendingAnswer connect_from_start_page() {
    return running_->call("main", test_support::kStartPageOrigin, "connect");
  }
  bool succeeds() const { return GetParam() == 200; }

  HeldConfigServer server_{GetParam(), "{}"};
  test_support::ServerVariable variable_{server_.origin()};
  Result<RunningApp> running_ = test_support::start_app_on_fake_shell(StartUp::kConnectAtOnce);
  std::shared_ptr<shell::fake::Window> main_;
};

TEST_P(ConnectAtStart, TheStartPagesCallsJoinTheAttemptInFlight) {
  server_.wait_for_requests(1);  // the app's own probe, before any page asked
  PendingAnswer first = connect_from_start_page();
  PendingAnswer again = connect_from_start_page();  // F5 on the start page
  // The calls' tasks run on workers: both wait for the attempt before it may end.
  ConnectionAttempts& attempts = running_->handle().state<ConnectionAttempts>();
  while (attempts.joined() < 2) std::this_thread::yield();
  EXPECT_FALSE(first.answered());
  server_.release();

  for (const PendingAnswer& answer : {first, again}) {
    PendingAnswer::Value value = answer.wait();
    EXPECT_EQ(value.resolved, succeeds()) << value.value;
    if (!succeeds()) {
      EXPECT_EQ(value.value, Json("offline"));
    }
  }
  EXPECT_EQ(server_.requests(), 1);
  running_->run_ui_work();
  ASSERT_EQ(main_->navigations.size(), succeeds() ? 2u : 1u);
  if (succeeds()) {
    EXPECT_EQ(main_->address, server_.origin() + "/app/");
  }

  // After that attempt, a call probes anew.
  EXPECT_EQ(connect_from_start_page().wait().resolved, succeeds());
  EXPECT_EQ(server_.requests(), 2);
}

TEST_P(ConnectAtStart, AStartPageCallingAsTheAttemptEndsGetsItsAnswerWithoutAnotherProbe) {
  // The call joins the attempt or takes the answer it kept, depending on which thread
  // comes first: the same for the page either way.
  server_.release();
  PendingAnswer::Value value = connect_from_start_page().wait();
  EXPECT_EQ(value.resolved, succeeds()) << value.value;
  EXPECT_EQ(server_.requests(), 1);
  running_->run_ui_work();
  EXPECT_EQ(main_->navigations.size(), succeeds() ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(ServerAnswers, ConnectAtStart, testing::Values(200, 503),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 200 ? std::string("Reachable") : std::string("Down");
                         });

}  // namespace
}  // namespace velomir::app
