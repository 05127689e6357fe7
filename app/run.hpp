#pragma once

namespace velomir::app {

// Assembles the shell with everything the app contributes and runs it. Never returns:
// the process ends with 0 when the window is closed, 101 on a fatal start-up failure.
[[noreturn]] void run();

}  // namespace velomir::app
