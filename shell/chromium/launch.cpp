/*
 * Turns a launch request into a running Chromium with its pipe connected, stopping at the first
 * step that fails and returning that step's error.
 */
#include "shell/chromium/launch.hpp"

#include <unistd.h>

namespace velomir::shell::chromium {

Result<RunningChromium> launch_chromium(const LaunchRequest& request) {
  // Checked before spawning, so refused settings never start a process.
  auto arguments = chromium_arguments(request.settings, geteuid() == 0);
  if (!arguments) return arguments.error();
  auto spawned = spawn_chromium(SpawnRequest{request.program, std::move(arguments.value()),
                                             request.environment, request.output_path});
  if (!spawned) return spawned.error();
  auto connection = std::make_unique<DevToolsConnection>(std::move(spawned->to_browser),
                                                         std::move(spawned->from_browser));
  return RunningChromium{std::move(spawned->process), std::move(connection)};
}

}  // namespace velomir::shell::chromium
