#include "bench/launch_trial.hpp"

#include <stdlib.h>

#include <algorithm>
#include <thread>

#include "bench/figures.hpp"
#include "bench/text_tail.hpp"

namespace velomir::bench {

namespace {

std::vector<double> good(const std::vector<Trial>& trials, double Trial::*field) {
  std::vector<double> values;
  for (const auto& trial : trials) {
    if (trial.ok) values.push_back(trial.*field);
  }
  return values;
}

}  // namespace

std::vector<std::string> with_fresh_profiles(std::vector<std::string> argv) {
  constexpr std::string_view kSwitch = "--user-data-dir=";
  constexpr std::string_view kTemplate = "XXXXXX";
  for (auto& argument : argv) {
    if (argument.rfind(kSwitch, 0) != 0 || argument.size() < kSwitch.size() + kTemplate.size() ||
        argument.compare(argument.size() - kTemplate.size(), kTemplate.size(), kTemplate) != 0) {
      continue;
    }
    std::string folder = argument.substr(kSwitch.size());
    if (mkdtemp(folder.data())) argument = std::string(kSwitch) + folder;
  }
  return argv;
}

Trial run_trial(const e2e::Desktop& desktop, const Contender& contender, const ReadySignal& ready,
                const TrialOptions& options) {
  e2e::Environment env = desktop.environment();
  for (const auto& [name, value] : contender.extra_env) env[name] = value;

  Trial trial;
  const std::vector<std::string> argv = with_fresh_profiles(contender.argv);
  const Clock::time_point launched = Clock::now();
  e2e::Process process(argv, env, desktop.home());
  std::optional<Ready> ready_at = ready(launched);
  if (!ready_at) {
    trial.failure = "no ready signal; stderr: " + last_lines(process.stderr_text(), 5);
  } else {
    trial.launch_ms = milliseconds_between(launched, ready_at->at);
    for (const auto& [name, when] : ready_at->milestones) {
      trial.milestones_ms.emplace_back(name, milliseconds_between(launched, when));
    }
    std::this_thread::sleep_for(options.idle);
    if (!process.running()) {
      trial.failure = "exited while idle; stderr: " + last_lines(process.stderr_text(), 5);
    } else {
      trial.processes = tree_pss(process.pid());
      trial.pss_mib = static_cast<double>(total_pss_kib(trial.processes)) / 1024.0;
      trial.uss_mib = static_cast<double>(total_uss_kib(trial.processes)) / 1024.0;
      trial.ok = true;
    }
  }

  // Helpers in a session of their own are not in the group that terminate() signals;
  // they follow their parent out. Wait for them so the next run starts on a quiet machine.
  std::vector<pid_t> pids = process_tree(process.pid());
  process.terminate();
  e2e::eventually([&] { return !any_alive(pids); }, std::chrono::seconds(10));
  return trial;
}

std::vector<std::vector<Trial>> run_rounds(const e2e::Desktop& desktop, const std::vector<Contender>& contenders,
                                           const ReadySignal& ready, const TrialOptions& options, int rounds,
                                           int warmup_rounds, std::ostream& progress) {
  std::vector<std::vector<Trial>> results(contenders.size());
  for (int round = -warmup_rounds; round < rounds; ++round) {
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      Trial trial = run_trial(desktop, contenders[c], ready, options);
      progress << (round < 0 ? "  warm-up " : "  run ") << (round < 0 ? round + warmup_rounds + 1 : round + 1)
               << "  " << contenders[c].name << ": ";
      if (trial.ok) {
        progress << fixed(trial.launch_ms, 0) << " ms, " << fixed(trial.pss_mib, 1) << " MiB\n";
      } else {
        progress << "FAILED (" << trial.failure << ")\n";
      }
      progress.flush();
      if (round >= 0) results[c].push_back(std::move(trial));
    }
  }
  return results;
}

std::string launch_table(const std::vector<Contender>& contenders, const std::vector<std::vector<Trial>>& results) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    std::vector<double> launch = good(results[c], &Trial::launch_ms);
    std::vector<double> pss = good(results[c], &Trial::pss_mib);
    std::vector<double> uss = good(results[c], &Trial::uss_mib);
    std::string runs = std::to_string(launch.size()) + "/" + std::to_string(results[c].size());
    if (launch.empty()) {
      rows.push_back({contenders[c].name, runs, "-", "-", "-", "-"});
      continue;
    }
    std::size_t web_processes = 0;
    std::size_t processes = 0;
    for (const auto& trial : results[c]) {
      if (!trial.ok) continue;
      web_processes = 0;
      processes = trial.processes.size();
      for (const auto& process : trial.processes) web_processes += process.name.rfind("WebKitWebProces", 0) == 0;
    }
    rows.push_back({contenders[c].name, runs, min_median_max(summarize(launch), 0), min_median_max(summarize(pss), 1),
                    fixed(summarize(uss).median, 1), std::to_string(web_processes), std::to_string(processes)});
  }
  return table({"", "runs", "launch ms (min / median / max)", "idle PSS MiB (min / median / max)",
                "USS MiB (median)", "web processes", "processes"},
               rows);
}

std::string milestone_table(const std::vector<Contender>& contenders, const std::vector<std::vector<Trial>>& results) {
  std::vector<std::string> names;  // in the order they first appear
  for (const auto& trials : results) {
    for (const auto& trial : trials) {
      for (const auto& [name, ms] : trial.milestones_ms) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      }
    }
  }
  if (names.empty()) return {};
  std::vector<std::string> header{"median ms since launch"};
  header.insert(header.end(), names.begin(), names.end());
  header.push_back("ready");
  std::vector<std::vector<std::string>> rows;
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    std::vector<std::string> row{contenders[c].name};
    for (const auto& name : names) {
      std::vector<double> values;
      for (const auto& trial : results[c]) {
        for (const auto& [milestone, ms] : trial.milestones_ms) {
          if (trial.ok && milestone == name) values.push_back(ms);
        }
      }
      row.push_back(values.empty() ? "-" : fixed(summarize(values).median, 0));
    }
    auto launch = median_launch_ms(results[c]);
    row.push_back(launch ? fixed(*launch, 0) : "-");
    rows.push_back(std::move(row));
  }
  return table(header, rows);
}

std::string process_breakdown(const std::vector<Trial>& trials) {
  for (auto trial = trials.rbegin(); trial != trials.rend(); ++trial) {
    if (!trial->ok) continue;
    // Grouped by name in order of appearance; the many tiny sandbox helpers as one sum.
    std::vector<std::pair<std::string, std::vector<long>>> groups;
    for (const auto& process : trial->processes) {
      auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == process.name; });
      if (group == groups.end()) group = groups.insert(groups.end(), {process.name, {}});
      group->second.push_back(process.pss_kib);
    }
    std::string text;
    for (const auto& [name, values] : groups) {
      if (!text.empty()) text += ", ";
      text += name;
      if (values.size() > 3) {
        long sum = 0;
        for (long value : values) sum += value;
        text += " x" + std::to_string(values.size()) + " " + fixed(static_cast<double>(sum) / 1024.0, 1);
        continue;
      }
      for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? " " : " + ") + fixed(static_cast<double>(values[i]) / 1024.0, 1);
      }
    }
    return text;
  }
  return "-";
}

std::optional<double> median_launch_ms(const std::vector<Trial>& trials) {
  std::vector<double> values = good(trials, &Trial::launch_ms);
  if (values.empty()) return std::nullopt;
  return summarize(values).median;
}

std::optional<double> median_pss_mib(const std::vector<Trial>& trials) {
  std::vector<double> values = good(trials, &Trial::pss_mib);
  if (values.empty()) return std::nullopt;
  return summarize(values).median;
}

}  // namespace velomir::bench
