#include "shell/ipc.hpp"

#include "url/percent_encoding.hpp"

namespace velomir::shell::ipc {

Result<void> check_method(std::string_view method) {
  if (method != kMethod) return fail(std::string(kMethodError));
  return {};
}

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

Result<void> check_made_by_script(const ArgumentHeaders& headers) {
  if (!headers.json && !headers.bytes) return fail(std::string(kNotAScriptCallError));
  return {};
}

namespace {

// The header's length is judged before anything is decoded, so an oversized header
// costs no more than its own copy.
Result<std::string> decoded_argument(std::string_view header) {
  if (header.size() > kMaxArgumentHeaderLength) return fail(std::string(kArgumentsTooLargeError));
  std::string decoded = url::percent_decode(header);
  if (decoded.size() > kMaxArgumentBytes) return fail(std::string(kArgumentsTooLargeError));
  return decoded;
}

}  // namespace

Result<Payload> parse_arguments(const ArgumentHeaders& headers) {
  if (Result<void> marked = check_made_by_script(headers); !marked) return marked.error();
  if (headers.json && headers.bytes) return fail(std::string(kTwoArgumentHeadersError));
  if (headers.bytes) {
    Result<std::string> bytes = decoded_argument(*headers.bytes);
    if (!bytes) return bytes.error();
    return Payload(Bytes(bytes->begin(), bytes->end()));
  }
  Result<std::string> text = decoded_argument(*headers.json);
  if (!text) return text.error();
  // An empty header is a call without arguments.
  if (text->empty()) return Payload(Json::object());
  Json payload = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (payload.is_discarded()) return fail(std::string(kInvalidJsonError));
  return Payload(std::move(payload));
}

Result<Request> parse_request(std::string_view path, const ArgumentHeaders& headers) {
  if (Result<void> marked = check_made_by_script(headers); !marked) return marked.error();
  Result<std::string> command = command_from_path(path);
  if (!command) return command.error();
  Result<Payload> payload = parse_arguments(headers);
  if (!payload) return payload.error();
  return Request{std::move(*command), std::move(*payload)};
}

Answer encode_answer(bool ok, const Json& value) {
  return Answer{ok ? 200 : 400, value.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

std::string encode_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (unsigned char byte : text) {
    bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                std::string_view("-_.!~*'()").find(static_cast<char>(byte)) != std::string_view::npos;
    if (kept) {
      encoded += static_cast<char>(byte);
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

}  // namespace velomir::shell::ipc
