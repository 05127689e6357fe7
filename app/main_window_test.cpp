// The setup hook and the navigation guard it binds to "main", on the in-memory shell.
#include <gtest/gtest.h>

#include "app/allowed.hpp"
#include "app/navigation_guard.hpp"
#include "app/start_page_recovery.hpp"
#include "app/test_support/app_on_fake_shell.hpp"

namespace velomir::app {
namespace {

using shell::fake::RunningApp;

class MainWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(running_) << running_.error().message;
    main_ = running_->window("main");
    ASSERT_TRUE(main_);
  }

  void admit(Allowed::Origins origins) {
    (void)running_->handle().state<Allowed>().with_origins([&](Allowed::Origins& list) {
      list = std::move(origins);
      return true;
    });
  }

  Result<RunningApp> running_ = test_support::start_app_on_fake_shell();
  std::shared_ptr<shell::fake::Window> main_;
};

TEST_F(MainWindow, OpensOnTheStartPage) {
  EXPECT_EQ(main_->title, "VeloMir");
  EXPECT_EQ(main_->width, 1180);
  EXPECT_EQ(main_->height, 820);
  EXPECT_EQ(main_->min_size, std::make_pair(360, 560));
  EXPECT_EQ(main_->builtin_path, "index.html");
  EXPECT_EQ(main_->address, "velomir://localhost/index.html");
  ASSERT_EQ(main_->navigations.size(), 1u);
  EXPECT_TRUE(main_->navigations[0].admitted);
}

TEST_F(MainWindow, GuardKeepsTheWindowAndHandsOtherAddressesToTheOpener) {
  admit({"https://app.example"});
  struct Case {
    const char* address;
    bool admitted;
    bool handed_off;
  } cases[] = {
      {"https://app.example/app/", true, false},
      {"about:blank", true, false},
      {"data:text/html,hi", true, false},
      {"https://elsewhere.example/page", false, true},
      {"http://app.example/app/", false, true},
      {"mailto:secretariaat@club.example", false, true},
      {"tel:+31201234567", false, true},
      {"ftp://example.org/file", false, false},
      {"file:///etc/passwd", false, false},
  };
  for (const auto& c : cases) {
    const std::string before = main_->address;
    const std::size_t requests = running_->urls_requested().size();
    EXPECT_EQ(main_->load(c.address), c.admitted) << c.address;
    EXPECT_EQ(main_->address, c.admitted ? std::string(url::parse(c.address)->href()) : before) << c.address;
    std::vector<std::string> opened = running_->urls_requested();
    ASSERT_EQ(opened.size(), requests + (c.handed_off ? 1 : 0)) << c.address;
    if (c.handed_off) {
      EXPECT_EQ(opened.back(), url::parse(c.address)->href());
    }
  }
}

TEST_F(MainWindow, OpenerFailureLeavesTheWindowWhereItIs) {
  running_->fail_url_opener("no default handler for https");
  EXPECT_FALSE(main_->load("https://elsewhere.example/"));
  EXPECT_EQ(running_->urls_requested(), std::vector<std::string>{"https://elsewhere.example/"});
  EXPECT_EQ(main_->address, "velomir://localhost/index.html");
  EXPECT_EQ(navigation_guard(running_->handle(), url::parse("mailto:a@b.example").value()),
            NavigationVerdict::kHandOff);
}

// Before connect has admitted the server, its pages open in the browser.
TEST_F(MainWindow, ServerPagesBeforeAnyConnectionGoToTheBrowser) {
  EXPECT_FALSE(main_->load("https://app.example/app/"));
  EXPECT_EQ(running_->urls_requested(), std::vector<std::string>{"https://app.example/app/"});
  admit({"https://app.example"});
  EXPECT_TRUE(main_->load("https://app.example/app/"));
  EXPECT_EQ(running_->urls_requested().size(), 1u);
}

// A failed page shows the start page, which can take the user back there; a page that
// keeps ending its process gets the paused start page.
TEST_F(MainWindow, AFailedPageShowsTheStartPageThatLeadsBack) {
  using Kind = shell::PageFailure::Kind;
  admit({"https://app.example"});
  ASSERT_TRUE(main_->load("https://app.example/app/#inbox"));

  EXPECT_EQ(main_->fail_page({Kind::kLoadFailed, "https://app.example/app/?q=a b&x=1#inbox"}),
            "velomir://localhost/index.html#failed=https%3A%2F%2Fapp.example%2Fapp%2F%3Fq%3Da%20b%26x%3D1%23inbox");
  EXPECT_EQ(main_->address, "velomir://localhost/index.html#failed=https%3A%2F%2Fapp.example%2Fapp%2F%3Fq%3Da%20b%26x%3D1%23inbox")
      << "the start page is admitted like any built-in page";

  const std::string resume = "velomir://localhost/index.html#resume=https%3A%2F%2Fapp.example%2Fapp%2F";
  for (int i = 0; i < StartPageRecovery::kMaxRecoveriesPerMinute; ++i) {
    EXPECT_EQ(main_->fail_page({Kind::kProcessEnded, "https://app.example/app/"}), resume) << i;
  }
  EXPECT_EQ(main_->fail_page({Kind::kProcessEnded, "https://app.example/app/"}),
            "velomir://localhost/index.html#paused=https%3A%2F%2Fapp.example%2Fapp%2F")
      << "the page stopped; the user's retry goes back there";
  EXPECT_EQ(main_->fail_page({Kind::kLoadFailed, "https://app.example/app/"}),
            "velomir://localhost/index.html#failed=https%3A%2F%2Fapp.example%2Fapp%2F")
      << "a failed load is never paused";
}

TEST(StartPageRecovery, ACrashWithoutAWebPageReturnsToThePlainStartPageAndTheCapForgetsAfterAMinute) {
  using Kind = shell::PageFailure::Kind;
  StartPageRecovery recovery("velomir://localhost/index.html");
  const auto t0 = StartPageRecovery::Clock::now();
  EXPECT_EQ(recovery.after({Kind::kProcessEnded, ""}, t0), "velomir://localhost/index.html");
  for (int i = 1; i < StartPageRecovery::kMaxRecoveriesPerMinute; ++i) (void)recovery.after({Kind::kProcessEnded, ""}, t0);
  EXPECT_EQ(recovery.after({Kind::kProcessEnded, ""}, t0), "velomir://localhost/index.html#paused");
  EXPECT_EQ(recovery.after({Kind::kProcessEnded, "https://app.example/"}, t0 + std::chrono::seconds(61)),
            "velomir://localhost/index.html#resume=https%3A%2F%2Fapp.example%2F");
}

}  // namespace
}  // namespace velomir::app
