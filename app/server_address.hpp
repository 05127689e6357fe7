// The server base address and the two addresses derived from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velomir::app {

inline constexpr const char* kServerVariable = "VELOMIR_SERVER";
inline constexpr std::string_view kConfigPath = "/api/config";
inline constexpr std::string_view kWebAppPath = "/app/";

// The address used when VELOMIR_SERVER is unset or not valid UTF-8: an https origin
// fixed at build time (CMake cache variable VELOMIR_DEFAULT_SERVER).
std::string_view default_server_address();

// Reads VELOMIR_SERVER now; the value is taken anew on every connection attempt.
std::string server_base_address();

// The same rule for a given variable value (nullopt: unset). A set value loses every
// trailing "/" and is otherwise used as it is, even when that leaves it empty.
std::string server_base_address(const std::optional<std::string>& variable_value);

std::string probe_address(std::string_view base_address);    // base + "/api/config"
std::string web_app_address(std::string_view base_address);  // base + "/app/"

}  // namespace velomir::app
