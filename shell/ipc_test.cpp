#include "shell/ipc.hpp"

#include <gtest/gtest.h>

namespace velomir::shell::ipc {
namespace {

ArgumentHeaders json_arguments(std::string_view encoded) { return {encoded, std::nullopt}; }

TEST(IpcRequest, CommandNameIsThePercentDecodedPath) {
  struct Case {
    const char* path;
    const char* command;
  } cases[] = {
      {"/notify", "notify"},
      {"/plugin%3Aopener%7Copen_url", "plugin:opener|open_url"},
      {"/notify%20", "notify "},
      {"/Notify", "Notify"},
  };
  for (const auto& c : cases) {
    Result<Request> request = parse_request(c.path, json_arguments("%7B%7D"));
    ASSERT_TRUE(request) << c.path;
    EXPECT_EQ(request->command, c.command);
  }
}

TEST(IpcRequest, OnlyGetIsACall) {
  EXPECT_TRUE(check_method("GET"));
  for (const char* method : {"POST", "PUT", "get", "HEAD", ""}) {
    Result<void> checked = check_method(method);
    ASSERT_FALSE(checked) << method;
    EXPECT_EQ(checked.error().message, kMethodError);
  }
}

// Arguments arrive percent-encoded in one header: JSON text in one, raw bytes in the
// other; an empty JSON header is a call without arguments.
TEST(IpcRequest, ArgumentsAreDecodedJsonOrBytes) {
  struct Case {
    const char* name;
    ArgumentHeaders headers;
    Payload payload;
  } cases[] = {
      {"json", json_arguments("%7B%22title%22%3A%22a%22%7D"), Json({{"title", "a"}})},
      {"unencoded json", json_arguments(R"({"title":"a"})"), Json({{"title", "a"}})},
      {"utf-8", json_arguments("%7B%22t%22%3A%22%C3%A9%F0%9F%9A%B2%22%7D"), Json({{"t", "\u00e9\U0001F6B2"}})},
      {"empty header", json_arguments(""), Json::object()},
      {"json value", json_arguments("%5B1%2Cnull%5D"), Json::array({1, nullptr})},
      {"bytes", {std::nullopt, "%00%01%FF"}, Bytes{0, 1, 255}},
      {"no bytes", {std::nullopt, ""}, Bytes{}},
  };
  for (const auto& c : cases) {
    Result<Request> request = parse_request("/notify", c.headers);
    ASSERT_TRUE(request) << c.name;
    EXPECT_EQ(request->payload, c.payload) << c.name;
  }
}

TEST(IpcRequest, MalformedCallsAreErrors) {
  struct Case {
    const char* name;
    const char* path;
    ArgumentHeaders headers;
    std::string_view error;
  } cases[] = {
      {"no path", "", json_arguments("{}"), kMissingCommandError},
      {"no command", "/", json_arguments("{}"), kMissingCommandError},
      {"not json", "/notify", json_arguments("%7Bnot%20json"), kInvalidJsonError},
      {"ill-formed utf-8", "/notify", json_arguments("%22%FF%22"), kInvalidJsonError},
      {"both headers", "/notify", {"{}", ""}, kTwoArgumentHeadersError},
      // What markup asks for: no header at all, whatever else is wrong with it.
      {"no header", "/notify", {}, kNotAScriptCallError},
      {"no header and no command", "/", {}, kNotAScriptCallError},
  };
  for (const auto& c : cases) {
    Result<Request> request = parse_request(c.path, c.headers);
    ASSERT_FALSE(request) << c.name;
    EXPECT_EQ(request.error().message, c.error) << c.name;
  }
}

// Only script can add a header to a request; an image, a style sheet, a frame or a
// form asking for a bridge address carries neither.
TEST(IpcRequest, OnlyARequestWithAnArgumentHeaderIsACall) {
  struct Case {
    const char* name;
    ArgumentHeaders headers;
    bool call;
  } cases[] = {
      {"none", {}, false},
      {"json", json_arguments("%7B%7D"), true},
      {"empty json", json_arguments(""), true},
      {"bytes", {std::nullopt, ""}, true},
      {"both", {"{}", "%00"}, true},  // a call, refused later for its two headers
  };
  for (const auto& c : cases) {
    Result<void> checked = check_made_by_script(c.headers);
    EXPECT_EQ(checked.ok(), c.call) << c.name;
    if (!checked) {
      EXPECT_EQ(checked.error().message, kNotAScriptCallError) << c.name;
    }
    Result<Payload> payload = parse_arguments(c.headers);
    if (!c.call) {
      ASSERT_FALSE(payload) << c.name;
      EXPECT_EQ(payload.error().message, kNotAScriptCallError) << c.name;
    }
  }
}

TEST(IpcRequest, OnlyLocalhostIsTheBridge) {
  EXPECT_TRUE(check_host("localhost"));
  for (const char* host : {"evil.example", "", "LOCALHOST", "localhost.", "127.0.0.1", "velomir.localhost"}) {
    Result<void> checked = check_host(host);
    ASSERT_FALSE(checked) << host;
    EXPECT_EQ(checked.error().message, kWrongHostError);
  }
}

// The limit is on what the arguments decode to; a header too long to decode within it is
// refused before it is decoded.
TEST(IpcRequest, ArgumentsAreCappedAtOneMebibyte) {
  const std::string quoted_limit = "%22" + std::string(kMaxArgumentBytes - 2, 'x') + "%22";
  EXPECT_TRUE(parse_request("/notify", json_arguments(quoted_limit)));
  const std::string encoded_limit = [] {
    std::string all;
    for (std::size_t i = 0; i < kMaxArgumentBytes; ++i) all += "%20";
    return all;
  }();
  EXPECT_TRUE(parse_request("/notify", {std::nullopt, encoded_limit}));

  for (const std::string& over : {"%22" + std::string(kMaxArgumentBytes - 1, 'x') + "%22",
                                  encoded_limit + "%20", std::string(kMaxArgumentHeaderLength + 1, '%')}) {
    for (ArgumentHeaders headers : {json_arguments(over), ArgumentHeaders{std::nullopt, over}}) {
      Result<Request> too_large = parse_request("/notify", headers);
      ASSERT_FALSE(too_large);
      EXPECT_EQ(too_large.error().message, kArgumentsTooLargeError);
    }
  }
}

TEST(IpcAnswer, StatusTellsResolveFromReject) {
  EXPECT_EQ(encode_answer(true, nullptr).status, 200);
  EXPECT_EQ(encode_answer(true, nullptr).body, "null");
  EXPECT_EQ(encode_answer(true, true).body, "true");
  Answer rejected = encode_answer(false, "Command x not found");
  EXPECT_EQ(rejected.status, 400);
  EXPECT_EQ(rejected.body, "\"Command x not found\"");
}

}  // namespace
}  // namespace velomir::shell::ipc
