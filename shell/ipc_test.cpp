#include "shell/ipc.hpp"

#include <gtest/gtest.h>

namespace velomir::shell::ipc {
namespace {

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
    Result<Request> request = parse_request(c.path, "application/json", "{}");
    ASSERT_TRUE(request) << c.path;
    EXPECT_EQ(request->command, c.command);
  }
}

TEST(IpcRequest, PayloadIsJsonOrBytes) {
  Result<Request> json = parse_request("/notify", "application/json", R"({"title":"a"})");
  ASSERT_TRUE(json);
  EXPECT_EQ(std::get<Json>(json->payload), Json({{"title", "a"}}));

  Result<Request> empty = parse_request("/connect", "", "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(std::get<Json>(empty->payload), Json::object());

  Result<Request> bytes =
      parse_request("/notify", "application/octet-stream", std::string_view("\0\x01", 2));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<Bytes>(bytes->payload), (Bytes{0, 1}));
}

TEST(IpcRequest, MalformedCallsAreErrors) {
  EXPECT_FALSE(parse_request("", "application/json", "{}"));
  EXPECT_FALSE(parse_request("/", "application/json", "{}"));
  EXPECT_FALSE(parse_request("/notify", "application/json", "{not json"));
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
