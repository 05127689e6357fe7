// The compiled-in configuration record and package information. Only the shell reads
// them; nothing here comes from disk or the environment.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "shell/context.hpp"

namespace velomir::config {

inline constexpr std::string_view kProductName = "VeloMir";
inline constexpr std::string_view kIdentifier = "com.fennivox.velomir";
inline constexpr std::string_view kVersion = "0.1.2";
inline constexpr std::string_view kDescription =
    "VeloMir as an app for desktop, Android and iPhone: the web app in its own window, "
    "with app notifications and printing.";

shell::Config configuration();

// Parses the version text into a semantic version (major.minor.patch[-pre][+build]).
Result<shell::SemanticVersion> parse_semantic_version(std::string_view text);

Result<shell::PackageInfo> package_info();

}  // namespace velomir::config
