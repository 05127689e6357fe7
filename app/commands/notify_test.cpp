// notify's decision from the window's answers, on the in-memory shell: which questions
// it asks, in which order, and what a failed question counts as.
#include <gtest/gtest.h>

#include "app/commands/notifications.hpp"
#include "app/test_support/app_on_fake_shell.hpp"
#include "config/acl/app_permissions.hpp"

namespace velomir::app::commands {
namespace {

using shell::fake::RunningApp;
using Questions = std::vector<std::string>;

const Result<bool> kFails = fail("the window has no surface");
const Result<bool> kYes = true;
const Result<bool> kNo = false;

struct Case {
  const char* situation;
  Result<bool> focused;
  Result<bool> minimized;
  Result<bool> visible;
  Questions asked;
  bool shown;
};

class NotifyDecision : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(running_) << running_.error().message;
    main_ = running_->window("main");
    ASSERT_TRUE(main_);
  }

  Result<void> notify_main(std::string_view title, std::string_view body) {
    std::optional<shell::WebviewWindow> window = running_->handle().get_webview_window("main");
    return notify(running_->handle(), *window, title, body);
  }

  Result<RunningApp> running_ = test_support::start_app_on_fake_shell();
  std::shared_ptr<shell::fake::Window> main_;
};

TEST_F(NotifyDecision, AsksOnlyWhatDecidesAndDefaultsFailedQuestions) {
  const Questions focus = {"focused"};
  const Questions focus_minimized = {"focused", "minimized"};
  const Questions all = {"focused", "minimized", "visible"};
  const Case cases[] = {
      {"in front of the user", kYes, kNo, kYes, all, false},
      {"another application in front", kNo, kNo, kYes, focus, true},
      {"minimized", kNo, kYes, kYes, focus, true},
      {"minimized while still focused", kYes, kYes, kYes, focus_minimized, true},
      {"hidden but focused", kYes, kNo, kNo, all, true},
      {"focus unknown: shown", kFails, kNo, kYes, focus, true},
      {"minimized unknown: visibility decides, visible", kYes, kFails, kYes, all, false},
      {"minimized unknown: visibility decides, hidden", kYes, kFails, kNo, all, true},
      {"visibility unknown: suppressed", kYes, kNo, kFails, all, false},
  };
  for (const Case& c : cases) {
    main_->questions.clear();
    main_->focused = c.focused;
    main_->minimized = c.minimized;
    main_->visible = c.visible;
    std::size_t shown_before = running_->notifications_shown().size();

    Result<void> answer = notify_main("Aftrap", "De wedstrijd begint.");
    EXPECT_TRUE(answer) << c.situation;
    EXPECT_EQ(main_->questions, c.asked) << c.situation;
    EXPECT_EQ(running_->notifications_shown().size(), shown_before + (c.shown ? 1 : 0)) << c.situation;
  }
}

TEST_F(NotifyDecision, HandsTheServiceTheCutTitleAndBody) {
  main_->focused = false;
  const std::string title(100, 't');
  const std::string body(161, 'b');
  ASSERT_TRUE(notify_main(title, body));
  ASSERT_TRUE(notify_main("", ""));
  std::vector<shell::Notification> shown = running_->notifications_shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, std::string(80, 't'));
  EXPECT_EQ(shown[0].body, std::string(160, 'b'));
  EXPECT_EQ(shown[1].title, "");  // no product name in place of an empty title
  EXPECT_EQ(shown[1].body, "");
}

TEST_F(NotifyDecision, ShowFailureTextReachesThePageUnchanged) {
  main_->focused = false;
  running_->fail_notifications("Resource temporarily unavailable (os error 11)");
  Result<void> answer = notify_main("t", "b");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message, "Resource temporarily unavailable (os error 11)");

  ASSERT_TRUE(running_->handle().add_capability(
      config::server_capability(url::parse("https://app.example").value().origin())));
  shell::fake::PendingAnswer::Value page =
      running_->call("main", "https://app.example", "notify", shell::Json{{"title", "t"}, {"body", "b"}}).wait();
  EXPECT_FALSE(page.resolved);
  EXPECT_EQ(page.value, shell::Json("Resource temporarily unavailable (os error 11)"));
}

}  // namespace
}  // namespace velomir::app::commands
