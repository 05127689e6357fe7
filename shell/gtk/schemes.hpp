#pragma once

#include <memory>

namespace velomir::shell::detail {
struct AppCore;
}

namespace velomir::shell::gtk {

// The built-in file scheme and the script bridge's IPC scheme, on the app's web context.
inline constexpr const char* kAssetScheme = "velomir";
inline constexpr const char* kAssetHost = "localhost";

void register_schemes(const std::shared_ptr<detail::AppCore>& core);

}  // namespace velomir::shell::gtk
