// CPU time of an application's processes, read from /proc/<pid>/stat, by role: the UI
// process, the engine's web and network processes, the rest; and of the X server, which
// does the drawing for any program that draws without a GPU.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velomir::bench {

// User + system seconds the process has used so far; nullopt when it is gone.
std::optional<double> cpu_seconds(pid_t pid);

// "UI" for the root; "web", "network", "GPU" for the engines' helper processes (WebKit's
// by name, Chromium's by their --type); "other" for sandbox helpers and the rest.
std::string process_role(pid_t pid, pid_t root);

// CPU seconds per process at one moment, with each process's role.
struct CpuSnapshot {
  std::map<pid_t, std::pair<std::string, double>> processes;
};
CpuSnapshot cpu_snapshot(const std::vector<pid_t>& pids, pid_t root);

// Seconds used between two snapshots, summed by role; a process that appeared in
// between counts from zero. (One that ended in between is lost: none does in a run.)
std::map<std::string, double> cpu_used_by_role(const CpuSnapshot& before, const CpuSnapshot& after);

// Our own child process with this short command name (the Xvfb the desktop started).
std::optional<pid_t> own_child_named(const std::string& name);

}  // namespace velomir::bench
