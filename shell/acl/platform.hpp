// The platform a build targets, as capabilities and permissions name it in `platforms`.
#pragma once

#include <string_view>

namespace velomir::shell::acl {

constexpr std::string_view target_platform() {
#if defined(_WIN32)
  return "windows";
#elif defined(__ANDROID__)
  return "android";
#elif defined(__APPLE__)
  return "macos";
#else
  return "linux";
#endif
}

}  // namespace velomir::shell::acl
