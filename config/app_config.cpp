#include "config/app_config.hpp"

#include <charconv>

namespace velomir::config {

namespace {

// Every directive of the built-in pages' policy. The script bridge is reached over
// its own scheme (and, where an engine can't register schemes, over an http host).
// Built-in pages belong to the window: no other document may frame them.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; connect-src velomir-ipc: http://velomir-ipc.localhost; "
    "frame-ancestors 'none'";

Result<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) {
    return fail("invalid version number '" + std::string(text) + "'");
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return fail("invalid version number '" + std::string(text) + "'");
  }
  return value;
}

}  // namespace

shell::Config configuration() {
  shell::Config config;
  config.product_name = std::string(kProductName);
  config.main_binary_name = "velomir";
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  config.with_global_bridge = true;
  config.freeze_prototype = false;
  config.interaction_pattern = "brownfield";
  config.content_security_policy = std::string(kContentSecurityPolicy);
  config.modify_asset_policy = true;
  config.frontend_dist = "../offline";
  config.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                  "icons/icon.png",  "icons/icon.ico",    "icons/icon.icns"};
  return config;
}

Result<shell::SemanticVersion> parse_semantic_version(std::string_view text) {
  shell::SemanticVersion version;
  std::string_view core = text;
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    version.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
  }
  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) {
      return fail("invalid semantic version '" + std::string(text) + "'");
    }
    Result<std::uint64_t> number = parse_number(core.substr(0, dot));
    if (!number) return number.error();
    *parts[i] = *number;
    core = dot == std::string_view::npos ? std::string_view() : core.substr(dot + 1);
  }
  return version;
}

Result<shell::PackageInfo> package_info() {
  Result<shell::SemanticVersion> version = parse_semantic_version(kVersion);
  if (!version) return version.error();
  return shell::PackageInfo{std::string(kProductName), *version, "", std::string(kDescription),
                            "velomir-app"};
}

}  // namespace velomir::config
