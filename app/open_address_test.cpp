// Addresses from outside (the command line, or a later start handing its address over)
// on the in-memory shell, against a real server on 127.0.0.1: what opens in "main",
// what waits for the connection, and what is refused with one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/open_address.hpp"
#include "app/test_support/app_on_fake_shell.hpp"
#include "app/test_support/held_config_server.hpp"

namespace velomir::app {
namespace {

using shell::Json;
using shell::fake::RunningApp;
using test_support::HeldConfigServer;

constexpr const char* kIssuer = "https://login.velomir.test/realms/club";

// What an address from outside did: the handler's answer and the lines on stderr.
struct Handed {
  Result<void> answer;
  std::string stderr_text;
};

class OpenAddress : public testing::Test {
 protected:
  void start(std::vector<std::string> arguments = {}) {
    running_.emplace(test_support::start_app_on_fake_shell(StartUp::kConnectAtOnce, std::move(arguments)));
    ASSERT_TRUE(*running_) << (*running_).error().message;
    main_ = app().window("main");
    ASSERT_TRUE(main_);
  }
  RunningApp& app() { return **running_; }

  Handed hand_over(const std::string& address) {
    testing::internal::CaptureStderr();
    Result<void> answer = app().open_from_outside(address);
    return {answer, testing::internal::GetCapturedStderr()};
  }

  // Waits until the app's own first attempt (or the one it joined) has ended, as the
  // start page's call does, and runs the window's work that it left.
  void connected() {
    server_.release();
    auto answer = app().call("main", test_support::kStartPageOrigin, "connect").wait();
    ASSERT_TRUE(answer.resolved) << answer.value;
    app().run_ui_work();
  }

  std::vector<std::string> navigations() const {
    std::vector<std::string> addresses;
    for (const auto& navigation : main_->navigations) addresses.push_back(navigation.address);
    return addresses;
  }

  HeldConfigServer server_{200, Json{{"oidc", {{"issuer", kIssuer}}}}.dump()};
  test_support::ServerVariable variable_{server_.origin()};
  std::optional<Result<RunningApp>> running_;
  std::shared_ptr<shell::fake::Window> main_;
};

TEST_F(OpenAddress, AnAddressOfTheWebAppOpensInMainOnceConnected) {
  start();
  connected();
  ASSERT_EQ(main_->address, server_.origin() + "/app/");

  for (const std::string& address : {server_.origin() + "/app/item/42?tab=2#top",
                                     std::string(kIssuer) + "/account"}) {
    Handed handed = hand_over(address);
    EXPECT_TRUE(handed.answer) << handed.answer.error().message;
    EXPECT_EQ(handed.stderr_text, "");
    app().run_ui_work();
    EXPECT_EQ(main_->address, address);
    EXPECT_TRUE(main_->navigations.back().admitted);
  }
  EXPECT_TRUE(app().urls_requested().empty());
  EXPECT_EQ(server_.requests(), 1);
}

// Before the first connection an address waits for it, and the connection opens it
// instead of the web app's start; the latest address counts.
TEST_F(OpenAddress, BeforeTheConnectionTheAddressOpensOnceConnected) {
  start();
  server_.wait_for_requests(1);  // the app's own attempt is on its way
  for (const std::string& path : {"/app/item/1", "/app/item/42"}) {
    Handed handed = hand_over(server_.origin() + path);
    EXPECT_TRUE(handed.answer) << handed.answer.error().message;
    EXPECT_EQ(handed.stderr_text, "");
  }
  EXPECT_EQ(app().run_ui_work(), 0u);
  connected();

  EXPECT_EQ(navigations(), (std::vector<std::string>{"velomir://localhost/index.html",
                                                     server_.origin() + "/app/item/42"}));
  EXPECT_EQ(main_->address, server_.origin() + "/app/item/42");
  EXPECT_EQ(server_.requests(), 1);  // the address rode on the attempt in flight
  EXPECT_TRUE(app().urls_requested().empty());
}

// The process's own argument goes the same way as one handed over later.
TEST_F(OpenAddress, TheCommandLinesOwnAddressOpensOnceConnected) {
  start({server_.origin() + "/app/item/7"});
  connected();
  EXPECT_EQ(main_->address, server_.origin() + "/app/item/7");
  EXPECT_EQ(server_.requests(), 1);
}

// An address that waited but that the connection doesn't admit: the web app opens as
// always, one line says why the address didn't, and no browser sees it.
TEST_F(OpenAddress, AWaitingAddressOfAnotherSiteIsRefusedOnceConnected) {
  start({"https://example.org/phish"});
  testing::internal::CaptureStderr();
  connected();
  std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines, "not opened: \"https://example.org/phish\": not an address of the web app\n");
  EXPECT_EQ(main_->address, server_.origin() + "/app/");
  EXPECT_TRUE(app().urls_requested().empty());
}

// Anything but a web page of the connection is refused at once, before and after the
// connection: one line, the same text as the answer, and nothing else changes.
TEST_F(OpenAddress, EverythingElseIsRefusedWithOneLine) {
  start();
  const std::string other_port = "http://127.0.0.1:1/app/";
  struct Case {
    std::string address;
    std::string line;  // without the newline
    bool waits_before_connection;  // a web address: only the connection can judge it
  };
  const std::vector<Case> cases = {
      {"", "not opened: \"\": not an address", false},
      {"garbage", "not opened: \"garbage\": not an address", false},
      {"/app/item/42", "not opened: \"/app/item/42\": not an address", false},
      {"http://", "not opened: \"http://\": not an address", false},
      {"line\nbreak\x1b[2J", "not opened: \"line\\x0abreak\\x1b[2J\": not an address", false},
      {"file:///etc/passwd", "not opened: \"file:///etc/passwd\": not a web address", false},
      {"velomir://localhost/index.html", "not opened: \"velomir://localhost/index.html\": not a web address", false},
      {"velomir-ipc://localhost/notify", "not opened: \"velomir-ipc://localhost/notify\": not a web address", false},
      {"data:text/html,<h1>x</h1>", "not opened: \"data:text/html,<h1>x</h1>\": not a web address", false},
      {"about:blank", "not opened: \"about:blank\": not a web address", false},
      {"javascript:alert(1)", "not opened: \"javascript:alert(1)\": not a web address", false},
      {"mailto:team@velomir.test", "not opened: \"mailto:team@velomir.test\": not a web address", false},
      {"blob:" + server_.origin() + "/0b1c", "not opened: \"blob:" + server_.origin() + "/0b1c\": not a web address", false},
      {"https://example.org/", "not opened: \"https://example.org/\": not an address of the web app", true},
      {"http://velomir.localhost/index.html", "not opened: \"http://velomir.localhost/index.html\": not an address of the web app", true},
      {other_port, "not opened: \"" + other_port + "\": not an address of the web app", true},
  };

  server_.wait_for_requests(1);
  for (const Case& c : cases) {
    if (c.waits_before_connection) continue;
    Handed handed = hand_over(c.address);
    ASSERT_FALSE(handed.answer) << c.address;
    EXPECT_EQ(handed.answer.error().message, c.line);
    EXPECT_EQ(handed.stderr_text, c.line + "\n");
  }
  connected();
  const std::vector<std::string> before = navigations();
  ASSERT_EQ(main_->address, server_.origin() + "/app/");

  for (const Case& c : cases) {
    Handed handed = hand_over(c.address);
    ASSERT_FALSE(handed.answer) << c.address;
    EXPECT_EQ(handed.answer.error().message, c.line);
    EXPECT_EQ(handed.stderr_text, c.line + "\n");
  }
  EXPECT_EQ(app().run_ui_work(), 0u);
  EXPECT_EQ(navigations(), before);
  EXPECT_TRUE(app().urls_requested().empty());
  EXPECT_EQ(server_.requests(), 1);
}

TEST_F(OpenAddress, ALongAddressMakesAShortLine) {
  start();
  connected();
  Handed handed = hand_over("https://example.org/" + std::string(5000, 'a'));
  ASSERT_FALSE(handed.answer);
  EXPECT_EQ(handed.stderr_text.find('\n'), handed.stderr_text.size() - 1);
  EXPECT_LT(handed.stderr_text.size(), 400u);
}

}  // namespace
}  // namespace velomir::app
