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

TEST(IpcRequest, OnlyLocalhostIsTheBridge) {
  EXPECT_TRUE(check_host("localhost"));
  for (const char* host : {"evil.example", "", "LOCALHOST", "localhost.", "127.0.0.1", "velomir.localhost"}) {
    Result<void> checked = check_host(host);
    ASSERT_FALSE(checked) << host;
    EXPECT_EQ(checked.error().message, kWrongHostError);
  }
}

// The body kind comes from the Content-Type header alone, before any byte of the body
// is read: the kinds that the engine can't hand over safely (a Blob, a form with a Blob)
// arrive with other types, or with none.
TEST(IpcRequest, BodyKindFromTheContentTypeAlone) {
  struct Case {
    const char* content_type;
    std::optional<BodyKind> kind;  // nullopt: refused
  } cases[] = {
      {"", BodyKind::none},
      {"  ", BodyKind::none},
      {"application/json", BodyKind::json},
      {"application/json; charset=utf-8", BodyKind::json},
      {"Application/JSON", BodyKind::json},
      {" application/json ;charset=UTF-8", BodyKind::json},
      {"application/octet-stream", BodyKind::bytes},
      {"text/plain;charset=UTF-8", std::nullopt},
      {"multipart/form-data; boundary=----WebKitFormBoundary", std::nullopt},
      {"application/x-www-form-urlencoded;charset=UTF-8", std::nullopt},
      {"application/jsonx", std::nullopt},
      {"application/json-seq", std::nullopt},
      {"image/png", std::nullopt},
  };
  for (const auto& c : cases) {
    Result<BodyKind> kind = body_kind(c.content_type);
    if (c.kind) {
      ASSERT_TRUE(kind) << c.content_type;
      EXPECT_EQ(*kind, *c.kind) << c.content_type;
    } else {
      ASSERT_FALSE(kind) << c.content_type;
      EXPECT_EQ(kind.error().message, kBodyKindError);
    }
  }
}

TEST(IpcRequest, ACallWithoutContentTypeHasNoArguments) {
  Result<Request> request = parse_request("/connect", "", "ignored");
  ASSERT_TRUE(request);
  EXPECT_EQ(std::get<Json>(request->payload), Json::object());
}

TEST(IpcBody, CappedAtOneMebibyteWithoutHoldingMore) {
  BodyBuffer buffer;
  const std::string chunk(64 * 1024, 'x');
  for (std::size_t i = 0; i < kMaxBodyBytes / chunk.size(); ++i) ASSERT_TRUE(buffer.append(chunk));
  EXPECT_EQ(buffer.text().size(), kMaxBodyBytes);
  Result<void> over = buffer.append("y");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, kBodyTooLargeError);
  EXPECT_TRUE(buffer.text().empty());

  const std::string limit(kMaxBodyBytes, ' ');
  EXPECT_TRUE(parse_request("/notify", "application/octet-stream", limit));
  Result<Request> too_large = parse_request("/notify", "application/octet-stream", limit + " ");
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().message, kBodyTooLargeError);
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
