#include "app/server_address.hpp"

#include <cstdlib>

#include "url/url_utf8.hpp"

#ifndef VELOMIR_DEFAULT_SERVER
#error "VELOMIR_DEFAULT_SERVER must be defined by the build (an https origin)"
#endif

namespace velomir::app {

std::string_view default_server_address() { return VELOMIR_DEFAULT_SERVER; }

std::string server_base_address() {
  // getenv is safe here: the application never changes its environment while running.
  const char* value = std::getenv(kServerVariable);
  if (value == nullptr) return server_base_address(std::nullopt);
  return server_base_address(std::string(value));
}

std::string server_base_address(const std::optional<std::string>& variable_value) {
  if (!variable_value || !url::is_valid_utf8(*variable_value)) {
    return std::string(default_server_address());
  }
  std::string_view base = *variable_value;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

std::string probe_address(std::string_view base_address) {
  return std::string(base_address) + std::string(kConfigPath);
}

std::string web_app_address(std::string_view base_address) {
  return std::string(base_address) + std::string(kWebAppPath);
}

}  // namespace velomir::app
