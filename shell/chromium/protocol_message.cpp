/*
 * Turns commands into DevTools JSON text and incoming text into typed values. parse_incoming
 * settles the session first, then sorts by "id": a message that has one is an answer, and one
 * without must name a method to be an event. Malformed input comes back as an Error that says what
 * was wrong, not as an exception.
 */
#include "shell/chromium/protocol_message.hpp"

namespace velomir::shell::chromium {

namespace {

using nlohmann::json;

// A missing sessionId means the browser's session. An empty one is refused, since SessionId would
// take it for the browser's too.
Result<SessionId> session_of(const json& message) {
  auto found = message.find("sessionId");
  if (found == message.end()) return SessionId::browser();
  if (!found->is_string() || found->get_ref<const std::string&>().empty()) {
    return fail("a DevTools message has a sessionId that is not a session's id");
  }
  return SessionId(found->get<std::string>());
}

// Joins the parts that have the expected type as "message: data (code)", for example "Invalid
// parameters: ... (-32602)"; parts of another type are left out.
Error protocol_error(const json& error) {
  std::string text = "Chromium gave an error without a message";
  if (error.is_object()) {
    auto message = error.find("message");
    if (message != error.end() && message->is_string()) text = message->get<std::string>();
    auto data = error.find("data");
    if (data != error.end() && data->is_string()) text += ": " + data->get<std::string>();
    auto code = error.find("code");
    if (code != error.end() && code->is_number_integer()) text += " (" + std::to_string(code->get<std::int64_t>()) + ")";
  }
  return fail(text);
}

}  // namespace

std::string command_text(const Command& command) {
  json message{{"id", command.id}, {"method", command.method}, {"params", command.params}};
  if (!command.session.is_browser()) message["sessionId"] = command.session.value();
  // Replacement keeps a stray invalid UTF-8 byte from a page from throwing here.
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<IncomingMessage> parse_incoming(std::string_view text) {
  json message = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded() || !message.is_object()) return fail("a DevTools message is not a JSON object");
  auto session = session_of(message);
  if (!session) return session.error();

  auto id = message.find("id");
  // The id decides before any method is looked at, so a message with both is an answer.
  if (id != message.end()) {
    if (!id->is_number_integer()) return fail("a DevTools answer has an id that is not an integer");
    CommandAnswer answer{id->get<std::int64_t>(), session.value(), json::object()};
    // An error wins over a result when both are there. It fails the outcome, not the parse, so the
    // answer can still be matched to its command by id.
    if (auto error = message.find("error"); error != message.end()) {
      answer.outcome = protocol_error(*error);
    } else if (auto result = message.find("result"); result != message.end() && result->is_object()) {
      answer.outcome = std::move(*result);
    } else {
      return fail("a DevTools answer has neither a result nor an error");
    }
    return IncomingMessage(std::move(answer));
  }

  auto method = message.find("method");
  if (method == message.end() || !method->is_string()) return fail("a DevTools message is neither an answer nor an event");
  ProtocolEvent event{method->get<std::string>(), session.value(), json::object()};
  // Without params the event keeps its empty object; params of any other type, null included, are
  // refused, so an event's params are an object in every case.
  if (auto params = message.find("params"); params != message.end()) {
    if (!params->is_object()) return fail("a DevTools event's params are not an object");
    event.params = std::move(*params);
  }
  return IncomingMessage(std::move(event));
}

}  // namespace velomir::shell::chromium
