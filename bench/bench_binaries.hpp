// Paths of the programs the benchmarks launch besides velomir itself.
#pragma once

#include <optional>
#include <string>

namespace velomir::bench {

// The velomir binary of this build, or the one named by VELOMIR_BENCH_BINARY (to hold
// another build, say one with changed settings, against the same references).
std::string velomir_under_test();

// A second velomir binary to measure beside the first (VELOMIR_BENCH_BASELINE), if named.
std::optional<std::string> baseline_binary();

// velomir-reference-window, or the program named by VELOMIR_BENCH_REFERENCE (a wrapper
// that traces it, say).
std::string reference_window_binary();
std::string demo_server_binary();       // velomir-demo-server

// Debian's Chromium (VELOMIR_BENCH_CHROMIUM, else "chromium" on the PATH), when installed.
std::optional<std::string> chromium_binary();

// The start page's source files (offline/ in the source tree).
std::string start_page_folder();

}  // namespace velomir::bench
