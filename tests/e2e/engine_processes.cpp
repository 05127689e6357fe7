#include "tests/e2e/engine_processes.hpp"

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace velomir::e2e {
namespace {

// The kernel keeps the first 15 bytes of a process name.
std::vector<pid_t> processes_named(const std::string& comm_prefix, pid_t group) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    std::string pid = entry->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto open = text.find('(');
    auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    if (text.compare(open + 1, comm_prefix.size(), comm_prefix) != 0) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    pid_t parent = 0, pgrp = 0;
    fields >> state >> parent >> pgrp;
    if (pgrp == group && state != "Z") found.push_back(static_cast<pid_t>(std::stoi(pid)));
  }
  closedir(proc);
  return found;
}

}  // namespace

std::vector<pid_t> web_processes_of(pid_t app) { return processes_named("WebKitWebProces", app); }
std::vector<pid_t> network_processes_of(pid_t app) { return processes_named("WebKitNetworkPr", app); }

}  // namespace velomir::e2e
