// Launch to the web app: from launch until the web app's first script runs, against
// the demo server, side by side with a minimal WebKitGTK window that opens the web
// app's address directly and, when it is installed, Chromium's app mode on the same
// address; and the idle memory of each.
//
// The demo web app's script (app.js) fetches ../api/config when it starts, so the
// first /api/config request answered after /app/app.js marks the script running, for
// VeloMir (whose own probe asked for /api/config earlier, as its window opened) and
// for the reference alike. The difference between the two is what the start page
// and the probe add.
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "bench/arrival_log.hpp"
#include "bench/bench_binaries.hpp"
#include "bench/bench_options.hpp"
#include "bench/demo_server_process.hpp"
#include "bench/figures.hpp"
#include "bench/launch_trial.hpp"
#include "bench/machine_notes.hpp"
#include "bench/rendering_contenders.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::bench {
namespace {

int run(const BenchOptions& options) {
  e2e::Desktop desktop;
  ArrivalLog arrivals;
  std::unique_ptr<DemoServerProcess> server = DemoServerProcess::start(demo_server_binary(), arrivals);
  if (!server) {
    std::cerr << "velomir-demo-server did not start\n";
    return 1;
  }

  const std::string web_app = server->origin() + "/app/";
  const RendererSettings same = velomir_renderer_settings();
  std::vector<std::string> same_argv{reference_window_binary()};
  same_argv.insert(same_argv.end(), same.reference_args.begin(), same.reference_args.end());
  same_argv.push_back(web_app);
  std::vector<Contender> contenders{
      {"velomir", {velomir_under_test()}, {{"VELOMIR_SERVER", server->origin()}}},
      {"reference: " + same.description, same_argv, same.env},
      {"reference: default renderers", {reference_window_binary(), web_app}, {}},
  };
  std::optional<std::size_t> chromium_index;
  if (std::optional<std::string> chromium = chromium_binary()) {
    chromium_index = contenders.size();
    contenders.push_back({"chromium --app", chromium_app_argv(*chromium, web_app, desktop.home() + "/chromium-profile"), {}});
  }

  std::cout << "Launch to web app: launch until the demo web app's script ran, idle PSS after "
            << options.idle.count() << " ms\n"
            << machine_notes() << "\ndemo server: " << server->origin() << "\n";
  TrialOptions trial_options;
  trial_options.idle = options.idle;
  // Milestones: VeloMir's probe, the web app's page and script answered, then the
  // script's own request.
  ReadySignal ready = [&](Clock::time_point launched) -> std::optional<Ready> {
    auto page = arrivals.wait_for("/app/", launched, trial_options.timeout);
    if (!page) return std::nullopt;
    auto script = arrivals.wait_for("/app/app.js", *page, trial_options.timeout);
    if (!script) return std::nullopt;
    auto ran = arrivals.wait_for("/api/config", *script, trial_options.timeout);
    if (!ran) return std::nullopt;
    Ready ready{*ran, {}};
    auto probe = arrivals.wait_for("/api/config", launched, std::chrono::milliseconds(0));
    if (probe && *probe < *page) ready.milestones.emplace_back("probe", *probe);
    ready.milestones.emplace_back("GET /app/", *page);
    ready.milestones.emplace_back("GET app.js", *script);
    return ready;
  };
  auto results = run_rounds(desktop, contenders, ready, trial_options, options.runs, options.warmup, std::cout);

  std::cout << "\n" << launch_table(contenders, results) << "\n" << milestone_table(contenders, results)
            << "\nprocesses (PSS MiB, last run):\n";
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    std::cout << "  " << contenders[c].name << ": " << process_breakdown(results[c]) << "\n";
  }

  if (chromium_index && geteuid() == 0) {
    std::cout << "(Chromium runs with --no-sandbox: it refuses root otherwise; VeloMir's web "
                 "processes keep their sandbox)\n";
  }

  auto velomir_launch = median_launch_ms(results[0]);
  auto reference_launch = median_launch_ms(results[1]);
  auto velomir_pss = median_pss_mib(results[0]);
  auto reference_pss = median_pss_mib(results[1]);
  if (!velomir_launch || !reference_launch) {
    std::cout << "\nno comparison: some contender never got ready\n";
    return 1;
  }
  double added = *velomir_launch - *reference_launch;
  std::cout << "\nstart page + probe add " << fixed(added, 0) << " ms to the reference's median ("
            << fixed(100.0 * added / *reference_launch, 0) << "%); idle PSS "
            << fixed(*velomir_pss, 1) << " MiB against " << fixed(*reference_pss, 1) << " MiB\n";
  std::cout << "velomir / reference: launch " << fixed(*velomir_launch / *reference_launch, 2) << "x, idle PSS "
            << fixed(*velomir_pss - *reference_pss, 1) << " MiB more\n";
  if (chromium_index) {
    auto chromium_launch = median_launch_ms(results[*chromium_index]);
    auto chromium_pss = median_pss_mib(results[*chromium_index]);
    if (chromium_launch && chromium_pss) {
      std::cout << "velomir / chromium --app: launch " << fixed(*velomir_launch / *chromium_launch, 2)
                << "x, idle PSS " << fixed(*velomir_pss / *chromium_pss, 2) << "x\n";
      std::cout << summary_line("launch to web app script, chromium --app (median ms)",
                                fixed(*velomir_launch, 0), fixed(*chromium_launch, 0),
                                "ratio " + fixed(*velomir_launch / *chromium_launch, 2))
                << summary_line("web app idle PSS, chromium --app (median MiB)", fixed(*velomir_pss, 1),
                                fixed(*chromium_pss, 1), "ratio " + fixed(*velomir_pss / *chromium_pss, 2));
    } else {
      std::cout << "chromium --app never got ready\n";
    }
  }
  std::cout << summary_line("launch to web app script, demo server (median ms)", fixed(*velomir_launch, 0),
                            fixed(*reference_launch, 0),
                            "start page + probe add " + fixed(100.0 * added / *reference_launch, 0) + "%")
            << summary_line("web app idle PSS, all processes (median MiB)", fixed(*velomir_pss, 1),
                            fixed(*reference_pss, 1), "reference: " + same.description);
  return 0;
}

}  // namespace
}  // namespace velomir::bench

int main(int argc, char** argv) { return velomir::bench::bench_main(argc, argv, velomir::bench::run); }
