// Paths of the programs the benchmarks launch besides velomir itself.
#pragma once

#include <string>

namespace velomir::bench {

// The velomir binary of this build, or the one named by VELOMIR_BENCH_BINARY (to hold
// another build, say one with changed settings, against the same references).
std::string velomir_under_test();

std::string reference_window_binary();  // velomir-reference-window
std::string demo_server_binary();       // velomir-demo-server

}  // namespace velomir::bench
