// The client's guarantees over a real pipe whose other end is in the test's hands:
// what Chromium may send, split and ordered as a pipe may deliver it.
#include "shell/chromium/devtools_connection.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/chromium/pipe_framing.hpp"

namespace velomir::shell::chromium {
namespace {

using nlohmann::json;
using namespace std::string_literals;

class DevToolsConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    int commands[2];
    int events[2];
    ASSERT_EQ(pipe2(commands, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(pipe2(events, O_CLOEXEC | O_NONBLOCK), 0);
    browser_reads_.reset(commands[0]);
    browser_writes_.reset(events[1]);
    connection_ = std::make_unique<DevToolsConnection>(UniqueFd(commands[1]), UniqueFd(events[0]));
  }

  // Everything the client wrote so far, as messages.
  std::vector<json> sent() {
    std::vector<json> out;
    char buffer[65536];
    ssize_t n;
    while ((n = read(browser_reads_.get(), buffer, sizeof buffer)) > 0) {
      auto messages = received_.add(std::string_view(buffer, static_cast<std::size_t>(n)));
      for (const std::string& text : messages.value()) out.push_back(json::parse(text));
    }
    return out;
  }

  void browser_says(const std::string& bytes) {
    ASSERT_EQ(write(browser_writes_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    connection_->read_ready();
  }

  // A reply that keeps every answer it gets.
  DevToolsConnection::Reply recorded(std::vector<Result<json>>& answers) {
    return [&answers](Result<json> answer) { answers.push_back(std::move(answer)); };
  }

  UniqueFd browser_reads_;
  UniqueFd browser_writes_;
  IncomingFrames received_;
  std::unique_ptr<DevToolsConnection> connection_;
};

TEST_F(DevToolsConnectionTest, CommandsAreFramedWithTheirOwnIds) {
  std::vector<Result<json>> answers;
  connection_->send("Browser.getVersion", json::object(), recorded(answers));
  connection_->send(SessionId("S1"), "Runtime.evaluate", {{"expression", "1+1"}}, recorded(answers));
  const std::vector<json> messages = sent();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].value("method", ""), "Browser.getVersion");
  EXPECT_FALSE(messages[0].contains("sessionId"));
  EXPECT_EQ(messages[1].value("method", ""), "Runtime.evaluate");
  EXPECT_EQ(messages[1].value("sessionId", ""), "S1");
  EXPECT_NE(messages[0]["id"], messages[1]["id"]);
  EXPECT_TRUE(answers.empty());
}

TEST_F(DevToolsConnectionTest, AnswersInAnyOrderAndPiecesReachTheirCommands) {
  std::vector<Result<json>> first, second;
  connection_->send("A.first", json::object(), recorded(first));
  connection_->send("A.second", json::object(), recorded(second));
  const std::vector<json> messages = sent();
  const std::string answer_two = json({{"id", messages[1]["id"]}, {"result", {{"n", 2}}}}).dump() + "\0"s;
  const std::string answer_one = json({{"id", messages[0]["id"]}, {"result", {{"n", 1}}}}).dump() + "\0"s;
  const std::string both = answer_two + answer_one;
  browser_says(both.substr(0, 5));
  EXPECT_TRUE(first.empty() && second.empty());
  browser_says(both.substr(5, answer_two.size()));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_TRUE(first.empty());
  browser_says(both.substr(5 + answer_two.size()));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(first[0].ok());
  EXPECT_EQ(first[0].value()["n"], 1);
  ASSERT_TRUE(second[0].ok());
  EXPECT_EQ(second[0].value()["n"], 2);
}

TEST_F(DevToolsConnectionTest, ErrorAnswerNamesTheMethodAndChromiumsMessage) {
  std::vector<Result<json>> answers;
  connection_->send("Runtime.evaluate", json::object(), recorded(answers));
  const json command = sent().at(0);
  browser_says(json({{"id", command["id"]}, {"error", {{"code", -32601}, {"message", "'Runtime.evaluate' wasn't found"}}}})
                   .dump() +
               "\0"s);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers[0].ok());
  EXPECT_EQ(answers[0].error().message, "Runtime.evaluate: 'Runtime.evaluate' wasn't found (-32601)");
}

TEST_F(DevToolsConnectionTest, EventsReachTheSubscribersOfTheirSession) {
  std::vector<std::string> heard;
  auto browser = connection_->subscribe("Target.targetCreated", [&](const json& p) { heard.push_back("browser " + p.value("n", "")); });
  auto page = connection_->subscribe(SessionId("P"), "Page.loadEventFired", [&](const json& p) { heard.push_back("page " + p.value("n", "")); });
  browser_says(R"({"method":"Target.targetCreated","params":{"n":"1"}})"s + "\0"s +
               R"({"method":"Page.loadEventFired","params":{"n":"2"},"sessionId":"P"})" + "\0"s +
               R"({"method":"Page.loadEventFired","params":{"n":"3"},"sessionId":"Q"})" + "\0"s +
               R"({"method":"Page.loadEventFired","params":{"n":"4"}})" + "\0"s);
  EXPECT_EQ(heard, (std::vector<std::string>{"browser 1", "page 2"}));
}

TEST_F(DevToolsConnectionTest, PipeEndAnswersEveryPendingCommandOnceAndIsReportedOnce) {
  std::vector<Result<json>> answers;
  std::vector<std::string> closings;
  connection_->on_closed([&](const Error& why) { closings.push_back(why.message); });
  connection_->send("A.one", json::object(), recorded(answers));
  connection_->send(SessionId("S"), "A.two", json::object(), recorded(answers));
  connection_->send("A.three", json::object(), recorded(answers));
  browser_writes_.reset();
  connection_->read_ready();
  connection_->read_ready();
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& answer : answers) {
    ASSERT_FALSE(answer.ok());
    EXPECT_NE(answer.error().message.find("Chromium closed the DevTools pipe"), std::string::npos);
  }
  EXPECT_EQ(answers[0].error().message.rfind("A.one: ", 0), 0u);
  EXPECT_EQ(closings, std::vector<std::string>{"Chromium closed the DevTools pipe"});
  EXPECT_FALSE(connection_->is_open());
  EXPECT_EQ(connection_->incoming_fd(), -1);

  std::vector<Result<json>> late;
  connection_->send("A.late", json::object(), recorded(late));
  ASSERT_EQ(late.size(), 1u);  // at once, before send returned
  EXPECT_FALSE(late[0].ok());
  std::vector<std::string> late_closings;
  connection_->on_closed([&](const Error& why) { late_closings.push_back(why.message); });
  EXPECT_EQ(late_closings.size(), 1u);
  EXPECT_EQ(closings.size(), 1u);
}

TEST_F(DevToolsConnectionTest, ClosingFromThisSideEndsThePipeForChromium) {
  std::vector<Result<json>> answers;
  int closings = 0;
  connection_->on_closed([&](const Error&) { ++closings; });
  connection_->send("A.one", json::object(), recorded(answers));
  sent();
  connection_->close();
  connection_->close();
  EXPECT_EQ(closings, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].ok());
  char byte;
  EXPECT_EQ(read(browser_reads_.get(), &byte, 1), 0);  // end of file on Chromium's fd 3
}

TEST_F(DevToolsConnectionTest, DetachedSessionFailsOnlyItsPendingCommands) {
  std::vector<Result<json>> in_session, in_browser;
  connection_->send(SessionId("S"), "Runtime.evaluate", json::object(), recorded(in_session));
  connection_->send("Browser.getVersion", json::object(), recorded(in_browser));
  const std::vector<json> messages = sent();
  browser_says(R"({"method":"Target.detachedFromTarget","params":{"sessionId":"S","targetId":"T"}})"s + "\0"s);
  ASSERT_EQ(in_session.size(), 1u);
  EXPECT_FALSE(in_session[0].ok());
  EXPECT_TRUE(in_browser.empty());
  // Chromium's own late answer for the detached session's command changes nothing.
  browser_says(json({{"id", messages[0]["id"]}, {"result", json::object()}, {"sessionId", "S"}}).dump() + "\0"s);
  EXPECT_EQ(in_session.size(), 1u);
  browser_says(json({{"id", messages[1]["id"]}, {"result", json::object()}}).dump() + "\0"s);
  ASSERT_EQ(in_browser.size(), 1u);
  EXPECT_TRUE(in_browser[0].ok());
}

TEST_F(DevToolsConnectionTest, UnreadableMessageEndsTheConnection) {
  std::vector<Result<json>> answers;
  std::optional<std::string> closed;
  connection_->on_closed([&](const Error& why) { closed = why.message; });
  connection_->send("A.one", json::object(), recorded(answers));
  browser_says("{not json\0"s);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].ok());
  ASSERT_TRUE(closed.has_value());
  EXPECT_NE(closed->find("not a JSON object"), std::string::npos);
}

TEST_F(DevToolsConnectionTest, ReplyMayDropTheConnection) {
  std::vector<Result<json>> answers;
  connection_->send("A.one", json::object(), [&](Result<json>) { connection_.reset(); });
  connection_->send("A.two", json::object(), recorded(answers));
  const std::vector<json> messages = sent();
  browser_says(json({{"id", messages[0]["id"]}, {"result", json::object()}}).dump() + "\0"s +
               json({{"id", messages[1]["id"]}, {"result", json::object()}}).dump() + "\0"s);
  EXPECT_EQ(connection_, nullptr);
  EXPECT_TRUE(answers.empty());  // dropped with its connection, never called afterwards
}

TEST_F(DevToolsConnectionTest, WritingToAGoneReaderIsAnErrorNotASignal) {
  browser_reads_.reset();
  std::vector<Result<json>> answers;
  int closings = 0;
  connection_->on_closed([&](const Error&) { ++closings; });
  connection_->send("Browser.getVersion", json::object(), recorded(answers));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers[0].ok());
  EXPECT_NE(answers[0].error().message.find("Chromium closed the DevTools pipe"), std::string::npos);
  EXPECT_EQ(closings, 1);
}

TEST_F(DevToolsConnectionTest, BigCommandWaitsForRoomAndArrivesWhole) {
  const std::string big(1 << 20, 'x');  // far more than a pipe holds
  std::vector<Result<json>> answers;
  connection_->send("Fetch.fulfillRequest", {{"body", big}}, recorded(answers));
  connection_->send("A.after", json::object(), recorded(answers));
  EXPECT_TRUE(connection_->wants_to_write());
  std::vector<json> messages;
  while (connection_->wants_to_write()) {
    for (json& message : sent()) messages.push_back(std::move(message));
    connection_->write_ready();
  }
  for (json& message : sent()) messages.push_back(std::move(message));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["params"]["body"], big);
  EXPECT_EQ(messages[1]["method"], "A.after");
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace velomir::shell::chromium
