// One launch of a program on the benchmark desktop: the time until it signals that its
// page's script has run, and its memory once it has idled a while. Rounds alternate the
// contenders so that drift of the machine hits all of them alike.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bench/arrival_log.hpp"
#include "bench/process_memory.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::bench {

struct Contender {
  std::string name;
  std::vector<std::string> argv;  // argv[0] is a path
  e2e::Environment extra_env;     // on top of the desktop's environment
};

// The moment a launched program showed it is ready, and earlier moments on the way.
struct Ready {
  Clock::time_point at;
  std::vector<std::pair<std::string, Clock::time_point>> milestones;
};

// Blocks until the launched program shows it is ready; nullopt when it never does.
using ReadySignal = std::function<std::optional<Ready>(Clock::time_point launched)>;

struct TrialOptions {
  std::chrono::milliseconds idle{3000};     // after ready, before memory is read
  std::chrono::milliseconds timeout{60000};  // for the ready signal
};

struct Trial {
  bool ok = false;
  std::string failure;
  double launch_ms = 0;
  std::vector<std::pair<std::string, double>> milestones_ms;  // since launch
  double pss_mib = 0;
  double uss_mib = 0;
  std::vector<ProcessPss> processes;
};

// argv with every `--user-data-dir=FOLDER-XXXXXX` (a mkdtemp template) replaced by a new
// empty folder: such a contender starts on a profile it has never seen at every launch.
std::vector<std::string> with_fresh_profiles(std::vector<std::string> argv);

Trial run_trial(const e2e::Desktop& desktop, const Contender& contender, const ReadySignal& ready,
                const TrialOptions& options);

// results[c][r]: contender c in round r. Warm-up rounds run first and are not kept.
std::vector<std::vector<Trial>> run_rounds(const e2e::Desktop& desktop, const std::vector<Contender>& contenders,
                                           const ReadySignal& ready, const TrialOptions& options, int rounds,
                                           int warmup_rounds, std::ostream& progress);

// name | runs | launch ms min / median / max | idle PSS MiB min / median / max |
// idle USS MiB median | processes
std::string launch_table(const std::vector<Contender>& contenders, const std::vector<std::vector<Trial>>& results);

// Median time since launch of each milestone, one row per contender that has any.
std::string milestone_table(const std::vector<Contender>& contenders, const std::vector<std::vector<Trial>>& results);

// Per-process PSS of the contender's last good run, e.g. "velomir 61.2 + WebKitWebProces 80.4".
std::string process_breakdown(const std::vector<Trial>& trials);

// The median launch time and median PSS of a contender's good runs.
std::optional<double> median_launch_ms(const std::vector<Trial>& trials);
std::optional<double> median_pss_mib(const std::vector<Trial>& trials);

}  // namespace velomir::bench
