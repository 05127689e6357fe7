/*
 * Type-checked lookups that return an empty value instead of throwing when the field, or the
 * object around it, is unsuitable.
 */
#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium {

std::string string_field(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return {};
  auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

const nlohmann::json& object_field(const nlohmann::json& object, const char* name) {
  // Static, because callers receive a reference that must outlive this call.
  static const nlohmann::json kEmpty = nlohmann::json::object();
  if (!object.is_object()) return kEmpty;
  auto found = object.find(name);
  return found != object.end() && found->is_object() ? *found : kEmpty;
}

}  // namespace velomir::shell::chromium
