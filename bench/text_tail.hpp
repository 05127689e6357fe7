// The end of a process's output, for a benchmark's failure message.
#pragma once

#include <string>

namespace velomir::bench {

// The last `count` lines of `text` (all of it when it has fewer).
inline std::string last_lines(const std::string& text, std::size_t count) {
  std::size_t start = text.size();
  for (std::size_t found = 0; found <= count && start > 0;) {
    start = text.rfind('\n', start - 1);
    if (start == std::string::npos) return text;
    ++found;
  }
  return text.substr(start + 1);
}

}  // namespace velomir::bench
