#pragma once

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velomir::app {

// The setup hook: opens the one window, "main", on the start page, guarded.
Result<void> setup_main_window(const shell::AppHandle& app);

}  // namespace velomir::app
