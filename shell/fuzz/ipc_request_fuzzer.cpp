// Feeds arbitrary calls through the script bridge's parser, as the engine hands them
// over: method, host, path, then the two argument headers, one line each (a header line
// starting with '-' is an absent header). Checks what the parser promises rather than
// only that it survives.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ipc.hpp"
#include "url/percent_encoding.hpp"

namespace {

using namespace velomir::shell;

std::string_view next_line(std::string_view& input) {
  const auto end = input.find('\n');
  std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

std::optional<std::string_view> header_line(std::string_view& input) {
  std::string_view line = next_line(input);
  if (!line.empty() && line.front() == '-') return std::nullopt;
  return line;
}

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view method = next_line(input);
  const std::string_view host = next_line(input);
  const std::string_view path = next_line(input);
  ipc::ArgumentHeaders headers;
  headers.json = header_line(input);
  headers.bytes = header_line(input);

  require(ipc::check_method(method).ok() == (method == "GET"));
  require(ipc::check_host(host).ok() == (host == ipc::kHost));

  velomir::Result<ipc::Request> request = ipc::parse_request(path, headers);
  velomir::Result<std::string> command = ipc::command_from_path(path);
  velomir::Result<Payload> payload = ipc::parse_arguments(headers);
  const bool made_by_script = headers.json || headers.bytes;
  require(ipc::check_made_by_script(headers).ok() == made_by_script);
  if (!made_by_script) {
    require(!request.ok() && request.error().message == ipc::kNotAScriptCallError);
    require(!payload.ok() && payload.error().message == ipc::kNotAScriptCallError);
  }
  require(request.ok() == (command.ok() && payload.ok()));
  if (command) {
    require(!command->empty());
    require(*command == velomir::url::percent_decode(path.substr(1)));
  }
  if (headers.json && headers.bytes) require(!payload.ok());
  if (const auto& header = headers.json ? headers.json : headers.bytes; header && !(headers.json && headers.bytes)) {
    const bool too_large = header->size() > ipc::kMaxArgumentHeaderLength ||
                           velomir::url::percent_decode(*header).size() > ipc::kMaxArgumentBytes;
    require(too_large == (!payload.ok() && payload.error().message == ipc::kArgumentsTooLargeError));
  }
  if (!payload) return 0;
  if (headers.bytes) {
    const auto& bytes = std::get<Bytes>(payload.value());
    require(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
            velomir::url::percent_decode(*headers.bytes));
  } else {
    // What the parser accepted goes back to the page as an answer and reads the same.
    const Json& arguments = std::get<Json>(payload.value());
    if (headers.json->empty()) require(arguments == Json::object());
    const ipc::Answer answer = ipc::encode_answer(true, arguments);
    require(answer.status == 200);
    require(Json::parse(answer.body, nullptr, false) == arguments);
  }
  if (request) require(request->command == *command && request->payload == payload.value());
  return 0;
}
