#include "bench/process_cpu.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/proc_stat.hpp"

namespace velomir::bench {

namespace {

std::string command_line(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string line = text.str();
  for (char& c : line) {
    if (c == '\0') c = ' ';
  }
  return line;
}

}  // namespace

std::optional<double> cpu_seconds(pid_t pid) {
  auto stat = read_proc_stat(pid);
  // After the name: state(0) ppid(1) ... utime(11) stime(12).
  if (!stat || stat->fields.size() < 13) return std::nullopt;
  double ticks = std::stod(stat->fields[11]) + std::stod(stat->fields[12]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string process_role(pid_t pid, pid_t root) {
  if (pid == root) return "UI";
  auto stat = read_proc_stat(pid);
  const std::string name = stat ? stat->name : "";
  if (name.rfind("WebKitWebProces", 0) == 0) return "web";
  if (name.rfind("WebKitNetworkPr", 0) == 0) return "network";
  if (name.rfind("WebKitGPUProces", 0) == 0) return "GPU";
  const std::string line = command_line(pid);
  if (line.find("--type=renderer") != std::string::npos) return "web";
  if (line.find("--type=gpu-process") != std::string::npos) return "GPU";
  if (line.find("network.mojom.NetworkService") != std::string::npos) return "network";
  return "other";
}

CpuSnapshot cpu_snapshot(const std::vector<pid_t>& pids, pid_t root) {
  CpuSnapshot snapshot;
  for (pid_t pid : pids) {
    if (auto seconds = cpu_seconds(pid)) snapshot.processes[pid] = {process_role(pid, root), *seconds};
  }
  return snapshot;
}

std::map<std::string, double> cpu_used_by_role(const CpuSnapshot& before, const CpuSnapshot& after) {
  std::map<std::string, double> used;
  for (const auto& [pid, entry] : after.processes) {
    auto earlier = before.processes.find(pid);
    double start = earlier == before.processes.end() ? 0.0 : earlier->second.second;
    used[entry.first] += entry.second - start;
  }
  return used;
}

std::optional<pid_t> own_child_named(const std::string& name) {
  const pid_t self = getpid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string file = entry.path().filename().string();
    if (file.empty() || file.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(file));
    auto stat = read_proc_stat(pid);
    if (stat && stat->name == name && stat->fields.size() > 1 && std::stol(stat->fields[1]) == self) return pid;
  }
  return std::nullopt;
}

}  // namespace velomir::bench
