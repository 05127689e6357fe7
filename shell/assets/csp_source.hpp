// How a script's digest is written as a content-security-policy source.
#pragma once

#include <string>
#include <string_view>

namespace velomir::shell {

inline constexpr std::string_view kSha256SourcePrefix = "'sha256-";

// "'sha256-<base64 digest>'".
inline std::string sha256_source(std::string_view base64_digest) {
  return std::string(kSha256SourcePrefix) + std::string(base64_digest) + "'";
}

}  // namespace velomir::shell
