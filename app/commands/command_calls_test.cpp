// The command table as pages meet it: the app assembled as run() does, on the in-memory
// shell, called through the bridge with the permission check in front.
#include <gtest/gtest.h>

#include "app/commands/command_table.hpp"
#include "app/test_support/app_on_fake_shell.hpp"
#include "app/test_support/local_http_server.hpp"
#include "config/acl/app_permissions.hpp"

namespace velomir::app::commands {
namespace {

using shell::Json;
using shell::fake::PendingAnswer;
using shell::fake::RunningApp;
using test_support::kStartPageOrigin;

constexpr const char* kServerOrigin = "https://app.example";

// The app with the server's pages granted their commands, as connect leaves it.
class CommandCalls : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(running_) << running_.error().message;
    ASSERT_TRUE(running_->handle().add_capability(
        config::server_capability(url::parse(kServerOrigin).value().origin())));
    main_ = running_->window("main");
    ASSERT_TRUE(main_);
  }

  PendingAnswer::Value call(const std::string& command, shell::Payload payload = Json::object(),
                            const std::string& origin = kServerOrigin) {
    return running_->call("main", origin, command, std::move(payload)).wait();
  }

  Result<RunningApp> running_ = test_support::start_app_on_fake_shell();
  std::shared_ptr<shell::fake::Window> main_;
};

TEST_F(CommandCalls, AnswersOfTheServersCommands) {
  struct Case {
    const char* command;
    Json payload;
    Json answer;
  } cases[] = {
      {"enable_notifications", Json::object(), true},
      {"enable_notifications", Json{{"anything", 1}}, true},
      {"notify", Json{{"title", "Aftrap"}, {"body", "De wedstrijd begint."}}, nullptr},
      {"notify", Json{{"title", ""}, {"body", ""}, {"icon", "x.png"}}, nullptr},
      {"print_page", Json::object(), nullptr},
  };
  for (const auto& c : cases) {
    PendingAnswer::Value answer = call(c.command, c.payload);
    EXPECT_TRUE(answer.resolved) << c.command << ": " << answer.value;
    EXPECT_EQ(answer.value, c.answer) << c.command;
  }
}

TEST_F(CommandCalls, NotifyArgumentsAreCheckedBeforeTheBody) {
  main_->focused = false;  // the body would show every notification
  const std::string title_prefix = "invalid args `title` for command `notify`: ";
  const std::string body_prefix = "invalid args `body` for command `notify`: ";
  struct Case {
    shell::Payload payload;
    std::string rejection;
  } cases[] = {
      {Json::object(), title_prefix + "command notify missing required key title"},
      {Json{{"body", "b"}}, title_prefix + "command notify missing required key title"},
      {Json{{"title", "t"}}, body_prefix + "command notify missing required key body"},
      {Json{{"Title", "t"}, {"body", "b"}}, title_prefix + "command notify missing required key title"},
      {Json::array({"t", "b"}), title_prefix + "command notify missing required key title"},
      {Json{{"title", 5}, {"body", "b"}}, title_prefix + "invalid type: integer `5`, expected a string"},
      {Json{{"title", "t"}, {"body", nullptr}}, body_prefix + "invalid type: null, expected a string"},
      {shell::Bytes{'t'},
       title_prefix + "command notify expected a value for key title but the IPC call used a bytes payload"},
  };
  for (const auto& c : cases) {
    PendingAnswer::Value answer = call("notify", c.payload);
    EXPECT_FALSE(answer.resolved) << c.rejection;
    EXPECT_EQ(answer.value, Json(c.rejection));
  }
  EXPECT_TRUE(running_->notifications_shown().empty());
  EXPECT_TRUE(main_->questions.empty());
}

TEST_F(CommandCalls, PrintPageAnswersBeforeThePageRunsThePrintFunction) {
  EXPECT_TRUE(call("print_page").resolved);
  EXPECT_TRUE(call("print_page").resolved);
  EXPECT_TRUE(main_->scripts.empty());  // posted to the UI thread, not yet run there
  running_->run_ui_work();
  EXPECT_EQ(main_->scripts, (std::vector<std::string>{"window.print()", "window.print()"}));
}

TEST_F(CommandCalls, PrintPageAfterTheLoopEndedIsRejected) {
  running_->end_loop();
  PendingAnswer::Value answer = call("print_page");
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, Json("runtime error: failed to send message to the webview"));
}

TEST_F(CommandCalls, ConnectRejectsWithOfflineWhenTheServerIsUnreachable) {
  test_support::ServerVariable server("http://127.0.0.1:" + std::to_string(test_support::closed_port()));
  PendingAnswer::Value answer = call("connect", Json::object(), kStartPageOrigin);
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, Json("offline"));
}

// The permission check comes first: the shell answers before the table sees the call.
TEST_F(CommandCalls, CallsThePermissionsDontGrantAreRefused) {
  struct Case {
    const char* origin;
    const char* command;
  } cases[] = {
      {kServerOrigin, "connect"},
      {"https://elsewhere.example", "notify"},
      {"http://app.example", "print_page"},
      {kServerOrigin, "Notify"},
      {kServerOrigin, "print-page"},
  };
  for (const auto& c : cases) {
    PendingAnswer::Value answer = call(c.command, Json{{"title", "t"}, {"body", "b"}}, c.origin);
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, Json("Command " + std::string(c.command) + " not allowed by ACL")) << c.origin;
  }
}

// A window's kind decides whether it has a bridge at all: a capability naming every
// window ("*") still gives an app window (a sign-in popup of the web app) nothing.
TEST_F(CommandCalls, AnAppWindowCallsNothingWhateverTheCapabilitiesSay) {
  shell::acl::Capability everywhere = config::server_capability(url::parse(kServerOrigin).value().origin());
  everywhere.identifier = "every-window";
  everywhere.windows = {"*"};
  ASSERT_TRUE(running_->handle().add_capability(everywhere));
  ASSERT_TRUE(running_->open_app_window("main", "app-7"));

  for (const char* command : {"notify", "print_page", "enable_notifications", "connect"}) {
    PendingAnswer::Value answer =
        running_->call("app-7", kServerOrigin, command, Json{{"title", "t"}, {"body", "b"}}).wait();
    EXPECT_FALSE(answer.resolved) << command;
    EXPECT_EQ(answer.value, Json("Command " + std::string(command) + " not allowed by ACL")) << command;
  }
  EXPECT_TRUE(running_->notifications_shown().empty());
  EXPECT_TRUE(call("enable_notifications").resolved) << "the same capability still serves \"main\"";
}

// A web view outside a web-view window: the task answers with the shell's fixed text.
TEST_F(CommandCalls, PrintPageWithoutAWindowIsRejected) {
  PendingAnswer answer;
  shell::Invoke call{"print_page", Json::object(), "", std::nullopt,
                     shell::Responder([answer](bool ok, Json value) { answer.settle(ok, std::move(value)); })};
  ASSERT_TRUE(dispatch(running_->handle(), call));
  PendingAnswer::Value value = answer.wait();
  EXPECT_FALSE(value.resolved);
  EXPECT_EQ(value.value, Json(std::string(shell::kNotAWebviewWindowError)));
}

}  // namespace
}  // namespace velomir::app::commands
