// Memory of an application that runs as several processes: a UI process plus the
// engine's helpers (web, network, sandbox and proxy processes), measured as PSS so that
// pages shared between them count once in the sum.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace velomir::bench {

struct ProcessPss {
  pid_t pid = 0;
  std::string name;  // the kernel's short command name
  long pss_kib = 0;
  long uss_kib = 0;  // private pages only: unlike PSS, not lowered by unrelated processes
};                   // that happen to map the same libraries

// The root, every process in the root's process group, and every descendant of either
// (helpers started in a session of their own, as a sandbox does, are still children).
std::vector<pid_t> process_tree(pid_t root);

struct MemoryRollup {
  long pss_kib = 0;
  long uss_kib = 0;
};

// Proportional and unique set size from /proc/<pid>/smaps_rollup; nullopt when
// unreadable or gone.
std::optional<MemoryRollup> memory_rollup(pid_t pid);

// PSS of each process of the tree that could be read.
std::vector<ProcessPss> tree_pss(pid_t root);

long total_pss_kib(const std::vector<ProcessPss>& processes);
long total_uss_kib(const std::vector<ProcessPss>& processes);

// True while any of the given processes still exists.
bool any_alive(const std::vector<pid_t>& pids);

}  // namespace velomir::bench
