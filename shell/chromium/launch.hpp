// Starting the engine: Chromium's app window on its own profile, and the DevTools
// connection over its pipe.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "shell/chromium/chromium_process.hpp"
#include "shell/chromium/devtools_connection.hpp"
#include "shell/chromium/launch_arguments.hpp"

namespace velomir::shell::chromium {

struct LaunchRequest {
  std::string program;  // find_chromium's answer
  LaunchSettings settings;
  std::vector<std::string> environment = current_environment();
  std::optional<std::string> output_path;  // Chromium's own output; inherited when unset
};

// The connection goes first when this is dropped: the pipe's end makes Chromium close
// its windows and end, and the process is then reaped.
struct RunningChromium {
  ChromiumProcess process;
  std::unique_ptr<DevToolsConnection> connection;
};

// Starts Chromium (with --no-sandbox only when this process runs as root). The
// connection is ready for commands at once; Chromium reads them once it is up.
Result<RunningChromium> launch_chromium(const LaunchRequest& request);

}  // namespace velomir::shell::chromium
