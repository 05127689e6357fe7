#include "bench/bench_binaries.hpp"

#include <unistd.h>

#include <cstdlib>

#include "tests/e2e/harness.hpp"

namespace velomir::bench {

std::string velomir_under_test() {
  const char* chosen = std::getenv("VELOMIR_BENCH_BINARY");
  return chosen && *chosen ? chosen : e2e::velomir_binary();
}

std::optional<std::string> baseline_binary() {
  const char* chosen = std::getenv("VELOMIR_BENCH_BASELINE");
  if (!chosen || !*chosen) return std::nullopt;
  return std::string(chosen);
}

std::string reference_window_binary() {
  const char* chosen = std::getenv("VELOMIR_BENCH_REFERENCE");
  return chosen && *chosen ? chosen : VELOMIR_REFERENCE_WINDOW;
}
std::string demo_server_binary() { return VELOMIR_DEMO_SERVER; }

std::optional<std::string> chromium_binary() {
  if (const char* chosen = std::getenv("VELOMIR_BENCH_CHROMIUM"); chosen && *chosen) return chosen;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start) + "/chromium";
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}
std::string start_page_folder() { return VELOMIR_START_PAGE_DIR; }

}  // namespace velomir::bench
