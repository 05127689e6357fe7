// Heavy web apps: Speedometer 3 and two animations, run in VeloMir (on either engine:
// `velomir-chromium` is VeloMir on the system's Chromium), in the bare reference window
// with each GTK renderer / WebKit acceleration-policy combination, and in Chromium's app
// mode when installed, all in one interleaved run: round r runs every
// contender once, the order rotated by r, so drift of this shared machine hits all alike.
//
//   velomir_speedometer_bench --speedometer DIR [--rounds N] [--warmup N]
//       [--suites A,B,...] [--iterations N] [--contenders KEY,...] [--idle-ms N]
//       [--no-speedometer] [--no-animation]
//
// DIR is a checkout of Speedometer (github.com/WebKit/Speedometer, release/3.1): it is
// served as it is under /app/ of a local VeloMir server; the index page gets a small
// script at serving time that starts the run (Speedometer's iterationCount= and suites=
// parameters) and posts the score and per-suite times back. Without --suites all of the
// default suites run. Per contender and round: the score, per-suite times, launch until
// the page loaded, idle PSS after --idle-ms, peak PSS (sampled every second), CPU seconds
// by process (UI, web, network, GPU, other helpers) and of Xvfb during the run; and the
// machine's load average at the start of each round.
//
// The animation page moves a 100 px box by requestAnimationFrame and then changes the
// whole page each frame, 5 s measured each: frames per second as the page's callbacks
// count them, and as painted on the screen (a screen row grabbed every few ms, each
// frame has its own colour). Not part of bench/run.sh: it needs the Speedometer folder.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>

#include "bench/figures.hpp"
#include "bench/heavy_app_server.hpp"
#include "bench/heavy_app_trial.hpp"
#include "bench/machine_notes.hpp"
#include "bench/rendering_contenders.hpp"

namespace velomir::bench {
namespace {

struct Options {
  std::string speedometer;
  int rounds = 5;
  int warmup = 0;
  std::string suites;  // empty: Speedometer's default set
  int iterations = 1;
  std::vector<std::string> contenders;  // empty: all
  std::chrono::milliseconds idle{3000};
  bool speedometer_runs = true;
  bool animation_runs = true;
};

constexpr const char* kUsage =
    "usage: velomir_speedometer_bench --speedometer DIR [--rounds N (5)] [--warmup N (0)]\n"
    "       [--suites A,B,...] [--iterations N (1)] [--contenders KEY,...] [--idle-ms N (3000)]\n"
    "       [--no-speedometer] [--no-animation]\n";

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (name == "--no-speedometer") {
      options.speedometer_runs = false;
      continue;
    }
    if (name == "--no-animation") {
      options.animation_runs = false;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    std::string value = argv[++i];
    auto number = [&value]() -> std::optional<int> {
      char* end = nullptr;
      long parsed = std::strtol(value.c_str(), &end, 10);
      if (!end || *end || parsed < 0 || parsed > 100000) return std::nullopt;
      return static_cast<int>(parsed);
    };
    if (name == "--speedometer") {
      options.speedometer = value;
    } else if (name == "--suites") {
      options.suites = value;
    } else if (name == "--contenders") {
      options.contenders = split(value);
    } else if (auto n = number(); !n) {
      return std::nullopt;
    } else if (name == "--rounds" && *n > 0) {
      options.rounds = *n;
    } else if (name == "--warmup") {
      options.warmup = *n;
    } else if (name == "--iterations" && *n > 0) {
      options.iterations = *n;
    } else if (name == "--idle-ms") {
      options.idle = std::chrono::milliseconds(*n);
    } else {
      return std::nullopt;
    }
  }
  if (options.speedometer_runs && options.speedometer.empty()) return std::nullopt;
  return options;
}

std::vector<double> values_of(const std::vector<SpeedometerTrial>& trials, double SpeedometerTrial::*field) {
  std::vector<double> values;
  for (const auto& trial : trials) {
    if (trial.ok) values.push_back(trial.*field);
  }
  return values;
}

std::string median_text(const std::vector<double>& values, int decimals) {
  return values.empty() ? "-" : fixed(summarize(values).median, decimals);
}

// Each round's figure divided by VeloMir's figure of the same round: their median.
std::string round_ratio(const std::vector<std::optional<double>>& mine, const std::vector<std::optional<double>>& velomir,
                        std::string* each = nullptr) {
  std::vector<double> ratios;
  for (std::size_t r = 0; r < mine.size() && r < velomir.size(); ++r) {
    if (!mine[r] || !velomir[r] || *velomir[r] <= 0) continue;
    ratios.push_back(*mine[r] / *velomir[r]);
    if (each) *each += (each->empty() ? "" : " ") + fixed(ratios.back(), 2);
  }
  return ratios.empty() ? "-" : fixed(summarize(ratios).median, 2);
}

// VeloMir on its Chromium engine against Chromium's own app mode, when both ran: the
// score per round and pooled, and the idle memory, each beside its goal.
void print_engine_against_chromium(const std::vector<KeyedContender>& contenders,
                                   const std::vector<std::vector<SpeedometerTrial>>& results) {
  constexpr double kScoreGoal = 0.97;
  constexpr double kIdlePssGoalMib = 20.0;
  auto place = [&](const std::string& key) -> std::optional<std::size_t> {
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      if (contenders[c].key == key) return c;
    }
    return std::nullopt;
  };
  auto mine = place("velomir-chromium");
  auto theirs = place("chromium");
  if (!mine || !theirs) return;
  std::vector<double> ratios;
  std::string each;
  for (std::size_t r = 0; r < results[*mine].size() && r < results[*theirs].size(); ++r) {
    const auto& a = results[*mine][r];
    const auto& b = results[*theirs][r];
    if (!a.ok || !b.ok || b.score <= 0) continue;
    ratios.push_back(a.score / b.score);
    each += (each.empty() ? "" : " ") + fixed(ratios.back(), 2);
  }
  std::vector<double> my_scores = values_of(results[*mine], &SpeedometerTrial::score);
  std::vector<double> their_scores = values_of(results[*theirs], &SpeedometerTrial::score);
  std::vector<double> my_idle = values_of(results[*mine], &SpeedometerTrial::idle_pss_mib);
  std::vector<double> their_idle = values_of(results[*theirs], &SpeedometerTrial::idle_pss_mib);
  std::cout << "\nvelomir-chromium against chromium --app:\n";
  if (ratios.empty()) {
    std::cout << "  no round where both scored\n";
  } else {
    double ratio = summarize(ratios).median;
    double pooled = summarize(my_scores).median / summarize(their_scores).median;
    std::cout << "  Speedometer score ratio per round: " << each << "; median " << fixed(ratio, 2) << " (pooled "
              << fixed(pooled, 2) << "), goal >= " << fixed(kScoreGoal, 2) << ": "
              << (ratio >= kScoreGoal ? "met" : "not met") << "\n";
  }
  if (!my_idle.empty() && !their_idle.empty()) {
    double more = summarize(my_idle).median - summarize(their_idle).median;
    std::cout << "  idle PSS on Speedometer's page: " << fixed(summarize(my_idle).median, 1) << " against "
              << fixed(summarize(their_idle).median, 1) << " MiB (" << (more >= 0 ? "+" : "") << fixed(more, 1)
              << " MiB), goal <= +" << fixed(kIdlePssGoalMib, 0) << " MiB: "
              << (more <= kIdlePssGoalMib ? "met" : "not met") << "\n";
  }
}

void print_speedometer(const std::vector<KeyedContender>& contenders,
                       const std::vector<std::vector<SpeedometerTrial>>& results) {
  auto scores = [&](std::size_t c) {
    std::vector<std::optional<double>> per_round;
    for (const auto& trial : results[c]) per_round.push_back(trial.ok ? std::optional(trial.score) : std::nullopt);
    return per_round;
  };
  const std::vector<std::string> roles{"UI", "web", "network", "GPU", "other", "Xvfb"};
  std::vector<std::vector<std::string>> rows;
  std::vector<std::vector<std::string>> ratio_rows;
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    std::vector<double> score = values_of(results[c], &SpeedometerTrial::score);
    std::string each;
    std::string ratio = round_ratio(scores(c), scores(0), &each);
    std::vector<std::string> row{contenders[c].key,
                                 std::to_string(score.size()) + "/" + std::to_string(results[c].size()),
                                 score.empty() ? "-" : min_median_max(summarize(score), 2), ratio,
                                 median_text(values_of(results[c], &SpeedometerTrial::run_s), 0),
                                 median_text(values_of(results[c], &SpeedometerTrial::launch_ms), 0),
                                 median_text(values_of(results[c], &SpeedometerTrial::idle_pss_mib), 1),
                                 median_text(values_of(results[c], &SpeedometerTrial::peak_pss_mib), 1)};
    for (const auto& role : roles) {
      std::vector<double> cpu;
      for (const auto& trial : results[c]) {
        auto found = trial.cpu_s.find(role);
        if (trial.ok) cpu.push_back(found == trial.cpu_s.end() ? 0.0 : found->second);
      }
      row.push_back(median_text(cpu, 1));
    }
    rows.push_back(std::move(row));
    ratio_rows.push_back({contenders[c].key, each.empty() ? "-" : each});
  }
  std::vector<std::string> header{"contender", "runs", "score min / median / max", "ratio", "run s", "load ms",
                                  "idle PSS", "peak PSS"};
  for (const auto& role : roles) header.push_back("CPU " + role);
  std::cout << "\nSpeedometer (medians; ratio = median of per-round score / VeloMir's; PSS in MiB, all "
               "processes; CPU seconds during the run by process)\n"
            << table(header, rows) << "\nper-round score ratios to velomir (in round order):\n"
            << table({"contender", "ratios"}, ratio_rows);

  // Per-suite medians, one column per contender.
  std::set<std::string> suites;
  for (const auto& trials : results) {
    for (const auto& trial : trials) {
      for (const auto& [name, ms] : trial.suite_ms) suites.insert(name);
    }
  }
  std::vector<std::string> suite_header{"suite (median ms)"};
  for (const auto& contender : contenders) suite_header.push_back(contender.key);
  std::vector<std::vector<std::string>> suite_rows;
  for (const auto& suite : suites) {
    std::vector<std::string> row{suite};
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      std::vector<double> ms;
      for (const auto& trial : results[c]) {
        auto found = trial.suite_ms.find(suite);
        if (trial.ok && found != trial.suite_ms.end()) ms.push_back(found->second);
      }
      row.push_back(median_text(ms, 1));
    }
    suite_rows.push_back(std::move(row));
  }
  std::cout << "\n" << table(suite_header, suite_rows);
  print_engine_against_chromium(contenders, results);
}

void print_animation(const std::vector<KeyedContender>& contenders,
                     const std::vector<std::vector<AnimationTrial>>& results) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    std::vector<std::string> row{contenders[c].key};
    std::size_t good = 0;
    for (const auto& trial : results[c]) good += trial.ok;
    row.push_back(std::to_string(good) + "/" + std::to_string(results[c].size()));
    for (const std::string phase : {"box", "page"}) {
      for (auto AnimationTrial::*field : {&AnimationTrial::callback_fps, &AnimationTrial::painted_fps}) {
        std::vector<double> fps;
        for (const auto& trial : results[c]) {
          if (trial.ok) fps.push_back((trial.*field).at(phase));
        }
        row.push_back(median_text(fps, 1));
      }
    }
    rows.push_back(std::move(row));
  }
  std::cout << "\nAnimation (median frames per second: page callbacks / painted on screen)\n"
            << table({"contender", "runs", "box rAF", "box painted", "page rAF", "page painted"}, rows);
}

int run(const Options& options) {
  e2e::Desktop desktop;
  std::string query = "?iterationCount=" + std::to_string(options.iterations);
  if (!options.suites.empty()) query += "&suites=" + options.suites;
  HeavyAppServer server(options.speedometer, query);

  std::vector<KeyedContender> all = rendering_contenders(server.origin(), server.app_address(), desktop);
  std::vector<KeyedContender> contenders;
  for (const auto& contender : all) {
    bool wanted = options.contenders.empty() ||
                  std::find(options.contenders.begin(), options.contenders.end(), contender.key) !=
                      options.contenders.end();
    if (wanted || contender.key == "velomir") contenders.push_back(contender);
  }

  std::cout << "Heavy web apps: " << (options.speedometer_runs ? "Speedometer (" + options.speedometer + query + ")" : "")
            << (options.animation_runs ? " + animation" : "") << ", " << options.rounds << " rounds\n"
            << machine_notes() << "\n" << load_average() << "\nserver: " << server.origin() << "\n";
  for (const auto& contender : contenders) std::cout << "  " << contender.key << ": " << contender.contender.name << "\n";
  std::cout.flush();

  HeavyTrialOptions trial_options;
  trial_options.idle = options.idle;
  std::vector<std::vector<SpeedometerTrial>> speedometer(contenders.size());
  std::vector<std::vector<AnimationTrial>> animation(contenders.size());
  const std::size_t n = contenders.size();
  for (int round = -options.warmup; round < options.rounds; ++round) {
    std::cout << "  (" << load_average() << ")\n";
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t c = (i + static_cast<std::size_t>(round + options.warmup)) % n;
      const auto& contender = contenders[c];
      std::string label = (round < 0 ? "warm-up " : "round ") + std::to_string(round < 0 ? round + options.warmup + 1 : round + 1);
      if (options.speedometer_runs) {
        SpeedometerTrial trial = run_speedometer_trial(desktop, server, contender.contender, trial_options);
        std::cout << "  " << label << "  " << contender.key << ": ";
        if (trial.ok) {
          std::cout << "loaded in " << fixed(trial.launch_ms, 0) << " ms, score " << fixed(trial.score, 2) << " in "
                    << fixed(trial.run_s, 0) << " s, peak "
                    << fixed(trial.peak_pss_mib, 0) << " MiB, idle " << fixed(trial.idle_pss_mib, 0) << " MiB, CPU";
          for (const auto& [role, seconds] : trial.cpu_s) std::cout << " " << role << " " << fixed(seconds, 1);
          std::cout << "\n";
        } else {
          std::cout << "FAILED (" << trial.failure << ")\n";
        }
        std::cout.flush();
        if (round >= 0) speedometer[c].push_back(std::move(trial));
      }
      if (options.animation_runs) {
        AnimationTrial trial = run_animation_trial(desktop, server, contender.contender);
        std::cout << "  " << label << "  " << contender.key << " animation: ";
        if (trial.ok) {
          std::cout << "box " << fixed(trial.callback_fps["box"], 1) << " / " << fixed(trial.painted_fps["box"], 1)
                    << " fps, page " << fixed(trial.callback_fps["page"], 1) << " / "
                    << fixed(trial.painted_fps["page"], 1) << " fps\n";
        } else {
          std::cout << "FAILED (" << trial.failure << ")\n";
        }
        std::cout.flush();
        if (round >= 0) animation[c].push_back(std::move(trial));
      }
    }
  }

  if (options.speedometer_runs) print_speedometer(contenders, speedometer);
  if (options.animation_runs) print_animation(contenders, animation);
  std::cout << "\n" << machine_notes() << "\n" << load_average() << "\n";
  return 0;
}

}  // namespace
}  // namespace velomir::bench

int main(int argc, char** argv) {
  auto options = velomir::bench::parse(argc, argv);
  if (!options) {
    std::cerr << velomir::bench::kUsage;
    return 2;
  }
  return velomir::bench::run(*options);
}
