#include "bench/bench_options.hpp"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace velomir::bench {

std::optional<BenchOptions> parse_bench_options(int argc, char** argv, std::string& error) {
  BenchOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (i + 1 >= argc) {
      error = "missing value for " + name;
      return std::nullopt;
    }
    char* end = nullptr;
    long value = std::strtol(argv[++i], &end, 10);
    if (!end || *end != '\0' || value < 0 || value > 1000000) {
      error = "bad number for " + name;
      return std::nullopt;
    }
    if (name == "--runs" && value > 0) {
      options.runs = static_cast<int>(value);
    } else if (name == "--warmup") {
      options.warmup = static_cast<int>(value);
    } else if (name == "--idle-ms") {
      options.idle = std::chrono::milliseconds(value);
    } else if (name == "--calls" && value > 0) {
      options.calls = static_cast<int>(value);
    } else if (name == "--chromium-only" && value <= 1) {
      options.chromium_only = value == 1;
    } else {
      error = "unknown option or bad value: " + name;
      return std::nullopt;
    }
  }
  return options;
}

int bench_main(int argc, char** argv, int (*run)(const BenchOptions&)) {
  std::string error;
  std::optional<BenchOptions> options = parse_bench_options(argc, argv, error);
  if (!options) {
    std::cerr << error << "\n" << kBenchUsage;
    return 2;
  }
  return run(*options);
}

}  // namespace velomir::bench
