#include "bench/bench_binaries.hpp"

#include <cstdlib>

#include "tests/e2e/harness.hpp"

namespace velomir::bench {

std::string velomir_under_test() {
  const char* chosen = std::getenv("VELOMIR_BENCH_BINARY");
  return chosen && *chosen ? chosen : e2e::velomir_binary();
}

std::string reference_window_binary() {
  const char* chosen = std::getenv("VELOMIR_BENCH_REFERENCE");
  return chosen && *chosen ? chosen : VELOMIR_REFERENCE_WINDOW;
}
std::string demo_server_binary() { return VELOMIR_DEMO_SERVER; }
std::string start_page_folder() { return VELOMIR_START_PAGE_DIR; }

}  // namespace velomir::bench
