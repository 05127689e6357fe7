#pragma once

#include "shell/shell.hpp"

namespace velomir::app {

// The shell builder with what the app registers, in this order: the notification
// service, the URL opener, Allowed, the command table and the setup hook.
shell::Builder app_builder();

// Assembles the shell with everything the app contributes and runs it. Never returns:
// the process ends with 0 when the window is closed, 101 on a fatal start-up failure.
[[noreturn]] void run();

}  // namespace velomir::app
