// DevTools protocol messages as values: the commands VeloMir sends, and what Chromium
// sends back (an answer to a command, or an event), in the flatten mode where a target's
// messages travel on the browser's pipe marked with their session.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace velomir::shell::chromium {

// A flatten-mode session with one target (Target.attachToTarget / setAutoAttach with
// flatten: true); the default value is the browser's own session, which has no id.
class SessionId {
 public:
  SessionId() = default;
  explicit SessionId(std::string value) : value_(std::move(value)) {}
  static SessionId browser() { return SessionId(); }

  bool is_browser() const { return value_.empty(); }
  const std::string& value() const { return value_; }
  auto operator<=>(const SessionId&) const = default;

 private:
  std::string value_;
};

struct Command {
  std::int64_t id = 0;
  std::string method;
  nlohmann::json params = nlohmann::json::object();
  SessionId session;
};

// {"id", "method", "params", "sessionId"?} as one JSON text.
std::string command_text(const Command& command);

// Chromium's answer to a command: its result object, or the error it gave as an Error
// whose message is Chromium's message with its code.
struct CommandAnswer {
  std::int64_t id = 0;
  SessionId session;
  Result<nlohmann::json> outcome = nlohmann::json::object();
};

struct ProtocolEvent {
  std::string method;
  SessionId session;
  nlohmann::json params = nlohmann::json::object();
};

using IncomingMessage = std::variant<CommandAnswer, ProtocolEvent>;

// One message from the pipe, or an error when it is not JSON or neither kind.
Result<IncomingMessage> parse_incoming(std::string_view text);

}  // namespace velomir::shell::chromium
