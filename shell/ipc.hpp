// The script bridge's wire format, independent of the engine: a page POSTs to
// <ipc scheme>://localhost/<command> with a JSON body (or raw bytes); the answer is a
// JSON body with a 2xx status (resolve) or a 4xx status (reject).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velomir::shell::ipc {

inline constexpr std::string_view kScheme = "velomir-ipc";
inline constexpr std::string_view kBytesContentType = "application/octet-stream";

struct Request {
  std::string command;
  Payload payload;
};

// path: the request path ("/notify"); content_type may be empty.
Result<Request> parse_request(std::string_view path, std::string_view content_type,
                              std::string_view body);

struct Answer {
  int status;
  std::string body;  // JSON text
};

Answer encode_answer(bool ok, const Json& value);

}  // namespace velomir::shell::ipc
