// Feeds arbitrary requests through the script bridge's parser, as the engine hands them
// over: host, path and Content-Type (one line each), then the body. Checks what the
// parser promises rather than only that it survives.
#include <cstddef>
#include <cstdint>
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

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view host = next_line(input);
  const std::string_view path = next_line(input);
  const std::string_view content_type = next_line(input);
  const std::string_view body = input;

  require(ipc::check_host(host).ok() == (host == ipc::kHost));

  velomir::Result<ipc::Request> request = ipc::parse_request(path, content_type, body);
  velomir::Result<std::string> command = ipc::command_from_path(path);
  velomir::Result<ipc::BodyKind> kind = ipc::body_kind(content_type);
  require(request.ok() == (command.ok() && kind.ok() && ipc::parse_payload(*kind, body).ok()));
  if (command) {
    require(!command->empty());
    require(*command == velomir::url::percent_decode(path.substr(1)));
  }
  if (request) {
    require(request->command == *command);
    if (*kind == ipc::BodyKind::bytes) {
      const auto& bytes = std::get<Bytes>(request->payload);
      require(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) == body);
    } else {
      // What the parser accepted goes back to the page as an answer and reads the same.
      const Json& payload = std::get<Json>(request->payload);
      if (*kind == ipc::BodyKind::none) require(payload == Json::object());
      const ipc::Answer answer = ipc::encode_answer(true, payload);
      require(answer.status == 200);
      require(Json::parse(answer.body, nullptr, false) == payload);
    }
  }

  // The body arrives in chunks of the engine's choosing; the buffer holds it whole up to
  // the limit and nothing past it.
  ipc::BodyBuffer buffer;
  bool refused = false;
  for (std::size_t at = 0, step = 1; at < body.size() && !refused; at += step, step = step * 2 + 1) {
    refused = !buffer.append(body.substr(at, step)).ok();
  }
  require(refused == (body.size() > ipc::kMaxBodyBytes));
  require(refused ? buffer.text().empty() : buffer.text() == body);
  return 0;
}
