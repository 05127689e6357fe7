/*
 * Checks both directions of the protocol text. Commands are written by command_text and parsed
 * again, so the comparisons don't depend on the order of keys or on spacing. Incoming messages run
 * through one table, where each row gives a text and the kind expected of it: an answer, a failed
 * answer, an event, or a message that parse_incoming refuses.
 */
#include "shell/chromium/protocol_message.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velomir::shell::chromium {
namespace {

using nlohmann::json;

// Comparing the whole object also shows that no sessionId key was written.
TEST(ProtocolMessageTest, BrowserCommandHasNoSession) {
  const json sent = json::parse(command_text(Command{7, "Browser.getVersion", json::object(), SessionId::browser()}));
  EXPECT_EQ(sent, json({{"id", 7}, {"method", "Browser.getVersion"}, {"params", json::object()}}));
}

TEST(ProtocolMessageTest, TargetCommandCarriesItsSession) {
  const json sent =
      json::parse(command_text(Command{8, "Runtime.evaluate", {{"expression", "1+1"}}, SessionId("S1")}));
  EXPECT_EQ(sent, json({{"id", 8},
                        {"method", "Runtime.evaluate"},
                        {"params", {{"expression", "1+1"}}},
                        {"sessionId", "S1"}}));
}

// The byte 0xff occurs in no valid UTF-8 text, and dump throws on it by default. With the
// replacing error handler the byte becomes U+FFFD, and the text parses again.
TEST(ProtocolMessageTest, InvalidUtf8InParamsDoesNotThrow) {
  const std::string text = command_text(Command{9, "Runtime.evaluate", {{"expression", "'\xff'"}}, {}});
  EXPECT_FALSE(json::parse(text, nullptr, false).is_discarded());
}

// The last three fields have defaults, so a row can stop at the last one it needs. What
// method_or_error is compared with depends on the kind: an event's method, the whole text of
// Chromium's error, or a part of the parse error.
struct ParseCase {
  const char* name;
  const char* text;
  enum Kind { kAnswer, kFailedAnswer, kEvent, kInvalid } kind;
  std::int64_t id = 0;
  const char* session = "";
  const char* method_or_error = "";  // the event's method, or a part of the error text
};

class ParseIncomingTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseIncomingTest, Kind) {
  const ParseCase& c = GetParam();
  auto message = parse_incoming(c.text);
  // A refused message has no value to look into, so these rows end here.
  if (c.kind == ParseCase::kInvalid) {
    ASSERT_FALSE(message.ok());
    // Looking for a part lets a row name just the words that tell its error from the others.
    EXPECT_NE(message.error().message.find(c.method_or_error), std::string::npos) << message.error().message;
    return;
  }
  ASSERT_TRUE(message.ok()) << message.error().message;
  if (c.kind == ParseCase::kEvent) {
    // get_if gives null when the variant holds the other kind, so the assertion below checks that
    // an event was recognised.
    const auto* event = std::get_if<ProtocolEvent>(&message.value());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->method, c.method_or_error);
    EXPECT_EQ(event->session, SessionId(c.session));
    // This matters for EventWithoutParams, whose text has no params at all: the event still has to
    // carry an object.
    EXPECT_TRUE(event->params.is_object());
    return;
  }
  const auto* answer = std::get_if<CommandAnswer>(&message.value());
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->id, c.id);
  EXPECT_EQ(answer->session, SessionId(c.session));
  if (c.kind == ParseCase::kAnswer) {
    EXPECT_TRUE(answer->outcome.ok());
  } else {
    ASSERT_FALSE(answer->outcome.ok());
    // Compared in full, unlike the parse errors, so the order of message, data and code is checked
    // too.
    EXPECT_EQ(answer->outcome.error().message, c.method_or_error);
  }
}

// Failed answers are parsed successfully and carry Chromium's error: code -32601 ends up in
// brackets after the message, and data, where given, stands between the two. The refused rows each
// break one rule. Array is valid JSON but no object, TextId has its number in quotes,
// AnswerWithNothing has an id but no outcome, and Neither has params without an id or a method.
INSTANTIATE_TEST_SUITE_P(
    Messages, ParseIncomingTest,
    testing::Values(
        ParseCase{"Answer", R"({"id":1,"result":{"product":"Chrome/156"}})", ParseCase::kAnswer, 1},
        ParseCase{"EmptyResult", R"({"id":2,"result":{}})", ParseCase::kAnswer, 2},
        ParseCase{"SessionAnswer", R"({"id":3,"result":{},"sessionId":"AB"})", ParseCase::kAnswer, 3, "AB"},
        ParseCase{"Error", R"({"id":4,"error":{"code":-32601,"message":"'Runtime.evaluate' wasn't found"}})",
                  ParseCase::kFailedAnswer, 4, "", "'Runtime.evaluate' wasn't found (-32601)"},
        ParseCase{"ErrorWithData",
                  R"({"id":5,"error":{"code":-32602,"message":"Invalid parameters","data":"Failed to deserialize params.url"}})",
                  ParseCase::kFailedAnswer, 5, "", "Invalid parameters: Failed to deserialize params.url (-32602)"},
        ParseCase{"ErrorWithoutMessage", R"({"id":6,"error":{}})", ParseCase::kFailedAnswer, 6, "",
                  "Chromium gave an error without a message"},
        ParseCase{"BrowserEvent", R"({"method":"Target.targetCreated","params":{"targetInfo":{}}})",
                  ParseCase::kEvent, 0, "", "Target.targetCreated"},
        ParseCase{"SessionEvent", R"({"method":"Page.loadEventFired","params":{"timestamp":1},"sessionId":"S"})",
                  ParseCase::kEvent, 0, "S", "Page.loadEventFired"},
        ParseCase{"EventWithoutParams", R"({"method":"Inspector.targetCrashed","sessionId":"S"})",
                  ParseCase::kEvent, 0, "S", "Inspector.targetCrashed"},
        ParseCase{"NotJson", R"({"id":1,)", ParseCase::kInvalid, 0, "", "not a JSON object"},
        ParseCase{"Array", R"([1,2])", ParseCase::kInvalid, 0, "", "not a JSON object"},
        ParseCase{"Empty", "", ParseCase::kInvalid, 0, "", "not a JSON object"},
        ParseCase{"TextId", R"({"id":"1","result":{}})", ParseCase::kInvalid, 0, "", "not an integer"},
        ParseCase{"AnswerWithNothing", R"({"id":1})", ParseCase::kInvalid, 0, "", "neither a result"},
        ParseCase{"Neither", R"({"params":{}})", ParseCase::kInvalid, 0, "", "neither an answer"},
        ParseCase{"NumberSession", R"({"method":"X.y","sessionId":5})", ParseCase::kInvalid, 0, "", "sessionId"},
        ParseCase{"EmptySession", R"({"method":"X.y","sessionId":""})", ParseCase::kInvalid, 0, "", "sessionId"},
        ParseCase{"ParamsNotObject", R"({"method":"X.y","params":[]})", ParseCase::kInvalid, 0, "", "params"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velomir::shell::chromium
