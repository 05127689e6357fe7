#include "bench/proc_stat.hpp"

#include <fstream>
#include <sstream>

namespace velomir::bench {

// "pid (comm) state ppid pgrp ...": the name may hold spaces and parentheses, so the
// fields after it are found from the last ')'.
std::optional<ProcStat> read_proc_stat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  auto open = text.find('(');
  auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcStat stat;
  stat.name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  for (std::string field; rest >> field;) stat.fields.push_back(field);
  return stat;
}

}  // namespace velomir::bench
