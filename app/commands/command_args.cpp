#include "app/commands/command_args.hpp"

#include "shell/command_errors.hpp"

namespace velomir::app::commands {

std::string unexpected_value(const shell::Json& value) {
  using Type = shell::Json::value_t;
  switch (value.type()) {
    case Type::null: return "null";
    case Type::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Type::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_float: return "floating point `" + value.dump() + "`";
    case Type::string: return "string " + value.dump();
    case Type::array: return "sequence";
    case Type::object: return "map";
    case Type::binary: return "byte array";
    case Type::discarded: break;
  }
  return "unknown value";
}

Result<std::string> string_argument(const shell::Payload& payload, std::string_view command,
                                    std::string_view key) {
  if (std::holds_alternative<shell::Bytes>(payload)) {
    return shell::invalid_args(command, key,
                               "command " + std::string(command) + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload");
  }
  const shell::Json& json = std::get<shell::Json>(payload);
  auto member = json.is_object() ? json.find(key) : json.end();
  if (!json.is_object() || member == json.end()) {
    return shell::invalid_args(
        command, key, "command " + std::string(command) + " missing required key " + std::string(key));
  }
  if (member->is_string()) return member->get<std::string>();
  return shell::invalid_args(command, key,
                             "invalid type: " + unexpected_value(*member) + ", expected a string");
}

}  // namespace velomir::app::commands
