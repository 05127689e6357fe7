// Reading fields of Chromium's messages without exceptions: a field that is missing or
// of another type reads as empty, and the caller decides whether that is an error.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace velomir::shell::chromium {

std::string string_field(const nlohmann::json& object, const char* name);
const nlohmann::json& object_field(const nlohmann::json& object, const char* name);  // {} when none

}  // namespace velomir::shell::chromium
