#pragma once

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velomir::app::commands {

// Asks the window's page to run its own print function; answers once the request is
// posted, without waiting for the dialog.
Result<void> print_page(const shell::WebviewWindow& window);

}  // namespace velomir::app::commands
