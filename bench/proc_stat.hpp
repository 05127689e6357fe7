// One line of /proc/<pid>/stat, split: the process's short name and the fields after it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace velomir::bench {

struct ProcStat {
  std::string name;                 // the kernel keeps its first 15 bytes
  std::vector<std::string> fields;  // from the state on: state(0) ppid(1) pgrp(2) ...
};

// nullopt when the process is gone or the line is not of that shape.
std::optional<ProcStat> read_proc_stat(pid_t pid);

}  // namespace velomir::bench
