#include "shell/ipc.hpp"

#include "url/percent_encoding.hpp"

namespace velomir::shell::ipc {

namespace {

bool is_bytes(std::string_view content_type) {
  auto semicolon = content_type.find(';');
  return content_type.substr(0, semicolon) == kBytesContentType;
}

}  // namespace

Result<Request> parse_request(std::string_view path, std::string_view content_type,
                              std::string_view body) {
  if (path.empty() || path.front() != '/') return fail("missing command name");
  std::string command = url::percent_decode(path.substr(1));
  if (command.empty()) return fail("missing command name");

  if (is_bytes(content_type)) {
    return Request{std::move(command), Bytes(body.begin(), body.end())};
  }
  // An empty body is a call without arguments.
  if (body.empty()) return Request{std::move(command), Json::object()};
  Json payload = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (payload.is_discarded()) return fail("invalid JSON payload");
  return Request{std::move(command), std::move(payload)};
}

Answer encode_answer(bool ok, const Json& value) {
  return Answer{ok ? 200 : 400, value.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

}  // namespace velomir::shell::ipc
