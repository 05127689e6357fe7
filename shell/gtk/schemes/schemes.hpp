#pragma once

#include <memory>

#include "shell/shell.hpp"

namespace velomir::shell::gtk {
struct WebkitApp;
}

namespace velomir::shell::gtk {

// The built-in file scheme and the script bridge's IPC scheme, on the app's web context.
// Both name literals, so their data() ends in a NUL for the engine's C interface.
inline constexpr const char* kAssetScheme = kBuiltinScheme.data();
inline constexpr const char* kAssetHost = kBuiltinHost.data();

void register_schemes(const std::shared_ptr<WebkitApp>& core);

}  // namespace velomir::shell::gtk
