// print_page on the in-memory shell: it posts the page's own print function to the UI
// thread, and fails once the loop has ended.
#include "app/commands/printing.hpp"

#include <gtest/gtest.h>

#include "app/test_support/app_on_fake_shell.hpp"

namespace velomir::app::commands {
namespace {

using shell::fake::RunningApp;

class PrintPage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(running_) << running_.error().message;
    main_ = running_->window("main");
    ASSERT_TRUE(main_);
  }

  shell::WebviewWindow main_window() { return *running_->handle().get_webview_window("main"); }

  Result<RunningApp> running_ = test_support::start_app_on_fake_shell();
  std::shared_ptr<shell::fake::Window> main_;
};

TEST_F(PrintPage, PostsThePagesPrintFunction) {
  ASSERT_TRUE(print_page(main_window()));
  EXPECT_TRUE(main_->scripts.empty());
  EXPECT_EQ(running_->run_ui_work(), 1u);
  EXPECT_EQ(main_->scripts, std::vector<std::string>{"window.print()"});
}

TEST_F(PrintPage, FailsOnceTheLoopHasEnded) {
  shell::WebviewWindow window = main_window();
  running_->end_loop();
  Result<void> result = print_page(window);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "runtime error: failed to send message to the webview");
  EXPECT_EQ(running_->run_ui_work(), 0u);
  EXPECT_TRUE(main_->scripts.empty());
}

// Closing the last window ends the loop: a request made while the app closes fails.
TEST_F(PrintPage, FailsWhenTheWindowHasClosed) {
  shell::WebviewWindow window = main_window();
  main_->close();
  Result<void> result = print_page(window);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "runtime error: failed to send message to the webview");
}

}  // namespace
}  // namespace velomir::app::commands
