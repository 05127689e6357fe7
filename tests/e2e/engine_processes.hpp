// The engine's helper processes of a running velomir: its web processes (started
// through the sandbox) and its network process all share the app's process group.
#pragma once

#include <sys/types.h>

#include <vector>

namespace velomir::e2e {

std::vector<pid_t> web_processes_of(pid_t app);
std::vector<pid_t> network_processes_of(pid_t app);

}  // namespace velomir::e2e
