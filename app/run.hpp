#pragma once

#include "shell/shell.hpp"

namespace velomir::app {

// What the setup hook does besides opening the window "main" on the start page.
enum class StartUp {
  kConnectAtOnce,   // starts the first connection attempt at once (the app as it runs)
  kWindowOnly,      // leaves connecting to the start page's call (tests that drive it)
};

// The shell builder with what the app registers, in this order: the notification
// service, the URL opener, Allowed, the connection attempts, the address from outside,
// the command table, the setup hook and the open handler.
shell::Builder app_builder(StartUp start_up = StartUp::kConnectAtOnce);

// Assembles the shell with everything the app contributes and runs it; each command-line
// argument is an address to open (see open_address.hpp). Never returns: the process
// ends with 0 when the window is closed, 101 on a fatal start-up failure.
[[noreturn]] void run(int argc, char** argv);

}  // namespace velomir::app
