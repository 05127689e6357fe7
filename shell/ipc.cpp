#include "shell/ipc.hpp"

#include "url/percent_encoding.hpp"

namespace velomir::shell::ipc {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool equal_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

Result<void> check_host(std::string_view host) {
  if (host != kHost) return fail(std::string(kWrongHostError));
  return {};
}

Result<std::string> command_from_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return fail(std::string(kMissingCommandError));
  std::string command = url::percent_decode(path.substr(1));
  if (command.empty()) return fail(std::string(kMissingCommandError));
  return command;
}

// Only the media type counts; parameters such as charset are ignored. Anything else
// (text/plain, multipart/form-data, a Blob's own type) is refused before the body is
// touched: the engine can't hand over every kind of body safely, and the bridge never
// sends those kinds.
Result<BodyKind> body_kind(std::string_view content_type) {
  std::string_view media_type = trimmed(content_type.substr(0, content_type.find(';')));
  if (trimmed(content_type).empty()) return BodyKind::none;
  if (equal_ascii_case_insensitive(media_type, kJsonContentType)) return BodyKind::json;
  if (equal_ascii_case_insensitive(media_type, kBytesContentType)) return BodyKind::bytes;
  return fail(std::string(kBodyKindError));
}

Result<Payload> parse_payload(BodyKind kind, std::string_view body) {
  if (body.size() > kMaxBodyBytes) return fail(std::string(kBodyTooLargeError));
  switch (kind) {
    case BodyKind::none:
      return Payload(Json::object());
    case BodyKind::bytes:
      return Payload(Bytes(body.begin(), body.end()));
    case BodyKind::json:
      break;
  }
  // An empty body is a call without arguments.
  if (body.empty()) return Payload(Json::object());
  Json payload = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (payload.is_discarded()) return fail(std::string(kInvalidJsonError));
  return Payload(std::move(payload));
}

Result<void> BodyBuffer::append(std::string_view chunk) {
  if (chunk.size() > kMaxBodyBytes - text_.size()) {
    text_.clear();
    text_.shrink_to_fit();
    return fail(std::string(kBodyTooLargeError));
  }
  text_.append(chunk);
  return {};
}

Result<Request> parse_request(std::string_view path, std::string_view content_type,
                              std::string_view body) {
  Result<std::string> command = command_from_path(path);
  if (!command) return command.error();
  Result<BodyKind> kind = body_kind(content_type);
  if (!kind) return kind.error();
  Result<Payload> payload = parse_payload(*kind, body);
  if (!payload) return payload.error();
  return Request{std::move(*command), std::move(*payload)};
}

Answer encode_answer(bool ok, const Json& value) {
  return Answer{ok ? 200 : 400, value.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

}  // namespace velomir::shell::ipc
