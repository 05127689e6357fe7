// The `connect` command: probes the server, admits its origins, grants its pages their
// commands (once per process) and sends the main window to the web app.
#pragma once

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velomir::app {

inline constexpr const char* kMainWindowLabel = "main";

Result<void> connect(const shell::AppHandle& app);

}  // namespace velomir::app
