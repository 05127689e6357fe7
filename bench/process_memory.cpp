#include "bench/process_memory.hpp"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>

#include "bench/proc_stat.hpp"

namespace velomir::bench {

namespace {

struct StatLine {
  std::string name;
  pid_t ppid = 0;
  pid_t pgid = 0;
};

std::optional<StatLine> read_stat(pid_t pid) {
  std::optional<ProcStat> stat = read_proc_stat(pid);
  if (!stat || stat->fields.size() < 3) return std::nullopt;
  try {
    return StatLine{stat->name, static_cast<pid_t>(std::stol(stat->fields[1])),
                    static_cast<pid_t>(std::stol(stat->fields[2]))};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::map<pid_t, StatLine> all_processes() {
  std::map<pid_t, StatLine> processes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    pid_t pid = static_cast<pid_t>(std::stol(name));
    if (auto stat = read_stat(pid)) processes.emplace(pid, *stat);
  }
  return processes;
}

}  // namespace

std::vector<pid_t> process_tree(pid_t root) {
  const auto processes = all_processes();
  std::vector<pid_t> members;
  if (processes.count(root)) members.push_back(root);
  for (const auto& [pid, stat] : processes) {
    if (pid != root && stat.pgid == root) members.push_back(pid);
  }
  // Descendants of members, until no more are found.
  for (std::size_t next = 0; next < members.size(); ++next) {
    for (const auto& [pid, stat] : processes) {
      if (stat.ppid == members[next] && std::find(members.begin(), members.end(), pid) == members.end()) {
        members.push_back(pid);
      }
    }
  }
  return members;
}

std::optional<MemoryRollup> memory_rollup(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  MemoryRollup rollup;
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    auto value = [&line](std::size_t prefix) { return std::stol(line.substr(prefix)); };
    if (line.rfind("Pss:", 0) == 0) {
      rollup.pss_kib = value(4);
      found = true;
    } else if (line.rfind("Private_Clean:", 0) == 0) {
      rollup.uss_kib += value(14);
    } else if (line.rfind("Private_Dirty:", 0) == 0) {
      rollup.uss_kib += value(14);
    }
  }
  if (!found) return std::nullopt;
  return rollup;
}

std::vector<ProcessPss> tree_pss(pid_t root) {
  std::vector<ProcessPss> out;
  for (pid_t pid : process_tree(root)) {
    std::optional<MemoryRollup> memory = memory_rollup(pid);
    std::optional<StatLine> stat = read_stat(pid);
    if (memory && stat) out.push_back({pid, stat->name, memory->pss_kib, memory->uss_kib});
  }
  return out;
}

long total_pss_kib(const std::vector<ProcessPss>& processes) {
  long total = 0;
  for (const auto& process : processes) total += process.pss_kib;
  return total;
}

long total_uss_kib(const std::vector<ProcessPss>& processes) {
  long total = 0;
  for (const auto& process : processes) total += process.uss_kib;
  return total;
}

bool any_alive(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) {
    // A zombie still answers kill(0); its stat state 'Z' means it holds no memory.
    if (kill(pid, 0) == 0 || errno == EPERM) {
      std::optional<ProcStat> stat = read_proc_stat(pid);
      if (stat && !stat->fields.empty() && stat->fields[0] != "Z") return true;
    }
  }
  return false;
}

}  // namespace velomir::bench
