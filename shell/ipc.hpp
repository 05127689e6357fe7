// The script bridge's wire format, independent of the engine (see ipc_wire.hpp): a page
// sends GET <ipc scheme>://localhost/<command> with its arguments in a request header;
// the answer is a JSON body with a 2xx status (resolve) or a 4xx status (reject).
//
// A call is judged in steps: first whether a script made it at all (it carries an
// argument header, which markup can't set), then its head (method, host, command), and
// only for a permitted call its arguments, so nothing a refused caller sent is ever
// decoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/ipc_wire.hpp"
#include "shell/shell.hpp"

namespace velomir::shell::ipc {

// Rejection texts of calls that never reach the permission check or the command.
inline constexpr std::string_view kMethodError =
    "the script bridge takes GET requests only, with the arguments in the "
    "Velomir-Arguments header";
inline constexpr std::string_view kWrongHostError =
    "the script bridge answers only at velomir-ipc://localhost/";
inline constexpr std::string_view kMissingCommandError = "missing command name";
inline constexpr std::string_view kTwoArgumentHeadersError =
    "a call carries its arguments in one header: Velomir-Arguments or Velomir-Bytes";
inline constexpr std::string_view kArgumentsTooLargeError =
    "the call's arguments are larger than the script bridge's limit of 1 MiB";
inline constexpr std::string_view kInvalidJsonError = "invalid JSON payload";
inline constexpr std::string_view kNotAScriptCallError =
    "the script bridge answers only calls made by script, with a Velomir-Arguments or "
    "Velomir-Bytes header";

// method: the request's method; host: the request URI's host; path: its path ("/notify").
// Fail with the texts above.
Result<void> check_method(std::string_view method);
Result<void> check_host(std::string_view host);
Result<std::string> command_from_path(std::string_view path);

// The argument headers of a call as they arrived (nullopt: absent).
struct ArgumentHeaders {
  std::optional<std::string_view> json;   // Velomir-Arguments
  std::optional<std::string_view> bytes;  // Velomir-Bytes
};

// An image, a style sheet, a script, a frame or a form can ask for a bridge address, but
// none of them can add a header; only a page's script can. So a request with neither
// argument header is no call, whatever it asks for, and is refused before anything
// else about it is looked at.
Result<void> check_made_by_script(const ArgumentHeaders& headers);

// The payload the headers carry. An empty Velomir-Arguments header is a call without
// arguments (an empty JSON object); no header at all is no call.
Result<Payload> parse_arguments(const ArgumentHeaders& headers);

struct Request {
  std::string command;
  Payload payload;
};

// The whole road for a request already in memory (tests, fuzzing): the script's mark,
// path, then arguments, with the same texts as the engine's road.
Result<Request> parse_request(std::string_view path, const ArgumentHeaders& headers);

struct Answer {
  int status;
  std::string body;  // JSON text
};

Answer encode_answer(bool ok, const Json& value);

// Text as the page's bridge script puts it in a path or an argument header (as
// encodeURIComponent does): every byte but ASCII letters, digits and -_.!~*'() is
// percent-encoded.
std::string encode_component(std::string_view text);

}  // namespace velomir::shell::ipc
