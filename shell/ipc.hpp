// The script bridge's wire format, independent of the engine: a page POSTs to
// <ipc scheme>://localhost/<command> with a JSON body (or raw bytes); the answer is a
// JSON body with a 2xx status (resolve) or a 4xx status (reject).
//
// A call is judged in two steps, so that nothing of a refused call's body is ever
// touched: first the head (host, command, body kind) from the request line and headers,
// then, for a permitted call only, the body, read up to kMaxBodyBytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velomir::shell::ipc {

inline constexpr std::string_view kScheme = "velomir-ipc";
inline constexpr std::string_view kHost = "localhost";
inline constexpr std::string_view kJsonContentType = "application/json";
inline constexpr std::string_view kBytesContentType = "application/octet-stream";

// Generous for every command of the bridge; a body past it is refused unread.
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

// Rejection texts of calls that never reach the permission check or the command.
inline constexpr std::string_view kWrongHostError =
    "the script bridge answers only at velomir-ipc://localhost/";
inline constexpr std::string_view kMissingCommandError = "missing command name";
inline constexpr std::string_view kBodyKindError =
    "the script bridge takes a JSON body (application/json) or bytes "
    "(application/octet-stream)";
inline constexpr std::string_view kBodyTooLargeError =
    "the call's body is larger than the script bridge's limit of 1 MiB";
inline constexpr std::string_view kInvalidJsonError = "invalid JSON payload";

// How the body is to be read, decided from the Content-Type header alone. A call
// without a Content-Type has no arguments, and its body (if any) is never read.
enum class BodyKind { none, json, bytes };

struct CallHead {
  std::string command;
  BodyKind body;
};

// host: the request URI's host; path: its path ("/notify"); content_type may be empty.
// Fails with the texts above.
Result<void> check_host(std::string_view host);
Result<std::string> command_from_path(std::string_view path);
Result<BodyKind> body_kind(std::string_view content_type);

// The payload of a call whose body is `body` (at most kMaxBodyBytes).
Result<Payload> parse_payload(BodyKind kind, std::string_view body);

// Collects a body chunk by chunk and refuses it once it passes kMaxBodyBytes, holding
// never more than that.
class BodyBuffer {
 public:
  Result<void> append(std::string_view chunk);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct Request {
  std::string command;
  Payload payload;
};

// The whole road for a request already in memory (tests, fuzzing): path, then body kind,
// then the body, with the same texts as the engine's road.
Result<Request> parse_request(std::string_view path, std::string_view content_type,
                              std::string_view body);

struct Answer {
  int status;
  std::string body;  // JSON text
};

Answer encode_answer(bool ok, const Json& value);

}  // namespace velomir::shell::ipc
