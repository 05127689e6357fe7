// Command-line options shared by the benchmark programs.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace velomir::bench {

struct BenchOptions {
  int runs = 5;                         // measured launches per contender
  int warmup = 1;                       // launches per contender before measuring
  std::chrono::milliseconds idle{3000};  // idle time before memory is read
  int calls = 2000;                     // bridge calls per command
  // The launch benchmark: only the contenders on Chromium (VeloMir's Chromium engine and
  // Chromium's app mode), for a quicker run of what the Chromium engine is measured by.
  bool chromium_only = false;
};

inline constexpr const char* kBenchUsage =
    "options: --runs N (5)  --warmup N (1)  --idle-ms N (3000)  --calls N (2000)  --chromium-only 0|1 (0)\n";

// nullopt (with a message in `error`) on an unknown option or a bad number.
std::optional<BenchOptions> parse_bench_options(int argc, char** argv, std::string& error);

// A benchmark's main: parses the options (usage and status 2 when they are wrong), then runs.
int bench_main(int argc, char** argv, int (*run)(const BenchOptions&));

}  // namespace velomir::bench
