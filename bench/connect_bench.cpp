// Launch to the web app: from launch until the web app's first script runs, against
// the demo server, side by side with a minimal WebKitGTK window that opens the web
// app's address directly, VeloMir on its Chromium engine, and, when it is installed,
// Chromium's app mode on the same address; and the idle memory of each.
//
// The demo web app's script (app.js) fetches ../api/config when it starts, so the
// first /api/config request answered after /app/app.js marks the script running, for
// VeloMir (whose own probe asked for /api/config earlier, as its window opened) and
// for the reference alike. The difference between the two is what the start page
// and the probe add.
//
// With Chromium installed, VeloMir on the Chromium engine and Chromium's app mode also
// open the same web app over HTTPS with a 40 ms round trip: the same demo server behind
// a TLS front of the benchmark's own, behind a relay that holds each direction 20 ms;
// the certificate from a throw-away CA that both trust the same way (trusted_test_ca).
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "bench/arrival_log.hpp"
#include "bench/bench_binaries.hpp"
#include "bench/bench_options.hpp"
#include "bench/delaying_relay.hpp"
#include "bench/demo_server_process.hpp"
#include "bench/figures.hpp"
#include "bench/launch_trial.hpp"
#include "bench/machine_notes.hpp"
#include "bench/rendering_contenders.hpp"
#include "bench/tls_front.hpp"
#include "bench/trusted_test_ca.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::bench {
namespace {

constexpr std::chrono::milliseconds kOneWayDelay{20};
// What VeloMir on the Chromium engine is held to against Chromium's own app mode.
constexpr double kLaunchGoal = 1.05;
constexpr double kIdlePssGoalMib = 20.0;

// Each round's launch of `mine` over the same round's launch of `theirs`: their median.
std::optional<double> paired_launch_ratio(const std::vector<Trial>& mine, const std::vector<Trial>& theirs) {
  std::vector<double> ratios;
  for (std::size_t r = 0; r < mine.size() && r < theirs.size(); ++r) {
    if (mine[r].ok && theirs[r].ok && theirs[r].launch_ms > 0) ratios.push_back(mine[r].launch_ms / theirs[r].launch_ms);
  }
  if (ratios.empty()) return std::nullopt;
  return summarize(ratios).median;
}

// The place of every contender in the run, for the comparisons printed at the end.
struct Places {
  std::optional<std::size_t> velomir;
  std::optional<std::size_t> reference;
  std::optional<std::size_t> velomir_chromium;
  std::optional<std::size_t> baseline_chromium;
  std::optional<std::size_t> baseline_chromium_https;
  std::optional<std::size_t> chromium_fresh;
  std::optional<std::size_t> chromium_kept;
  std::optional<std::size_t> velomir_chromium_https;
  std::optional<std::size_t> chromium_fresh_https;
  std::optional<std::size_t> chromium_kept_https;
};

void print_engine_comparison(const std::vector<std::vector<Trial>>& results,
                             const Places& places, bool https) {
  std::vector<std::vector<std::string>> rows;
  auto launch_row = [&](const std::string& figure, std::optional<std::size_t> mine, std::optional<std::size_t> theirs,
                        bool goal) {
    if (!mine || !theirs) return;
    auto a = median_launch_ms(results[*mine]);
    auto b = median_launch_ms(results[*theirs]);
    auto paired = paired_launch_ratio(results[*mine], results[*theirs]);
    if (!a || !b) {
      rows.push_back({figure, a ? fixed(*a, 0) : "-", b ? fixed(*b, 0) : "-", "-", "-", "-", "-"});
      return;
    }
    double ratio = *a / *b;
    rows.push_back({figure, fixed(*a, 0), fixed(*b, 0), fixed(ratio, 2) + "x", paired ? fixed(*paired, 2) + "x" : "-",
                    goal ? "<= " + fixed(kLaunchGoal, 2) + "x" : "", goal ? (ratio <= kLaunchGoal ? "yes" : "no") : ""});
  };
  auto pss_row = [&](const std::string& figure, std::optional<std::size_t> mine, std::optional<std::size_t> theirs,
                     bool goal) {
    if (!mine || !theirs) return;
    auto a = median_pss_mib(results[*mine]);
    auto b = median_pss_mib(results[*theirs]);
    if (!a || !b) return;
    double more = *a - *b;
    rows.push_back({figure, fixed(*a, 1), fixed(*b, 1), (more >= 0 ? "+" : "") + fixed(more, 1) + " MiB", "",
                    goal ? "<= +" + fixed(kIdlePssGoalMib, 0) + " MiB" : "",
                    goal ? (more <= kIdlePssGoalMib ? "yes" : "no") : ""});
  };
  launch_row("launch, loopback (median ms)", places.velomir_chromium, places.chromium_fresh, true);
  launch_row("  against a kept Chromium profile", places.velomir_chromium, places.chromium_kept, false);
  launch_row("  the baseline binary, loopback", places.baseline_chromium, places.chromium_fresh, false);
  if (https) {
    launch_row("launch, https, 40 ms round trip", places.velomir_chromium_https, places.chromium_fresh_https, true);
    launch_row("  against a kept Chromium profile", places.velomir_chromium_https, places.chromium_kept_https, false);
    launch_row("  the baseline binary, https", places.baseline_chromium_https, places.chromium_fresh_https, false);
  }
  pss_row("idle PSS, whole tree, loopback (MiB)", places.velomir_chromium, places.chromium_fresh, true);
  pss_row("  against a kept Chromium profile", places.velomir_chromium, places.chromium_kept, false);
  if (https) pss_row("idle PSS, https", places.velomir_chromium_https, places.chromium_fresh_https, false);
  std::cout << "\nVeloMir on the Chromium engine against Chromium's app mode (fresh profile per launch unless "
               "kept)\n"
            << table({"figure", "velomir (chromium engine)", "chromium --app", "ratio", "per-round ratio", "goal",
                      "met"},
                     rows);
}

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
  std::vector<Contender> contenders;
  Places places;
  if (!options.chromium_only) {
    places.velomir = contenders.size();
    contenders.push_back({"velomir", {velomir_under_test()}, {{"VELOMIR_SERVER", server->origin()}}});
    places.reference = contenders.size();
    contenders.push_back({"reference: " + same.description, same_argv, same.env});
    contenders.push_back({"reference: default renderers", {reference_window_binary(), web_app}, {}});
  }
  const std::optional<std::string> chromium = chromium_binary();
  if (options.chromium_only && !chromium) {
    std::cerr << "--chromium-only needs chromium\n";
    return 1;
  }
  // Another velomir binary on the Chromium engine in the same rounds (VELOMIR_BENCH_BASELINE),
  // so that a change is measured against what it changes, beside the same app mode.
  const std::optional<std::string> baseline = baseline_binary();
  // A profile Chromium has never seen at every launch (a mkdtemp template), and one kept
  // from launch to launch, as VeloMir keeps its own.
  const std::string fresh_profile = desktop.home() + "/chromium-XXXXXX";
  const std::string kept_profile = desktop.home() + "/chromium-profile";
  auto velomir_on_chromium = [](const std::string& name, const std::string& origin, e2e::Environment env,
                                const std::string& binary = velomir_under_test()) {
    env["VELOMIR_SERVER"] = origin;
    env["VELOMIR_ENGINE"] = "chromium";
    return Contender{name, {binary}, std::move(env)};
  };
  if (chromium) {
    places.chromium_fresh = contenders.size();
    contenders.push_back({"chromium --app", chromium_app_argv(*chromium, web_app, fresh_profile), {}});
    places.chromium_kept = contenders.size();
    contenders.push_back({"chromium --app, profile kept", chromium_app_argv(*chromium, web_app, kept_profile), {}});
    places.velomir_chromium = contenders.size();
    contenders.push_back(velomir_on_chromium("velomir (chromium engine)", server->origin(), {}));
    if (baseline) {
      places.baseline_chromium = contenders.size();
      contenders.push_back(velomir_on_chromium("baseline (chromium engine)", server->origin(), {}, *baseline));
    }
  }

  // The same web app over HTTPS with a round trip, for the two on Chromium.
  std::unique_ptr<TlsFront> tls_front;
  std::unique_ptr<DelayingRelay> relay;
  std::string https_note;
  if (chromium) {
    const std::string folder = desktop.home() + "/tls";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    Result<TrustedTestCa> trusted = trust_test_ca(folder, desktop.home());
    Result<std::unique_ptr<TlsFront>> front =
        trusted ? TlsFront::start(trusted->certificate_file, trusted->key_file, server->port())
                : Result<std::unique_ptr<TlsFront>>(trusted.error());
    if (!front) {
      https_note = "no https runs: " + front.error().message;
    } else {
      tls_front = std::move(*front);
      relay = std::make_unique<DelayingRelay>(tls_front->port(), kOneWayDelay);
      const std::string origin = "https://127.0.0.1:" + std::to_string(relay->port());
      const std::string address = origin + "/app/";
      https_note = "https: " + origin + " (a relay, " + std::to_string(relay->round_trip().count()) +
                   " ms round trip) -> TLS on 127.0.0.1:" + std::to_string(tls_front->port()) +
                   " -> the demo server; the test CA in $HOME/.pki/nssdb and SSL_CERT_FILE for both";
      places.chromium_fresh_https = contenders.size();
      contenders.push_back({"chromium --app, https 40 ms", chromium_app_argv(*chromium, address, fresh_profile),
                            trusted->env});
      places.chromium_kept_https = contenders.size();
      contenders.push_back({"chromium --app, profile kept, https 40 ms",
                            chromium_app_argv(*chromium, address, kept_profile + "-https"), trusted->env});
      places.velomir_chromium_https = contenders.size();
      contenders.push_back(velomir_on_chromium("velomir (chromium engine), https 40 ms", origin, trusted->env));
      if (baseline) {
        places.baseline_chromium_https = contenders.size();
        contenders.push_back(
            velomir_on_chromium("baseline (chromium engine), https 40 ms", origin, trusted->env, *baseline));
      }
    }
  }

  std::cout << "Launch to web app: launch until the demo web app's script ran, idle PSS after "
            << options.idle.count() << " ms\n"
            << machine_notes() << "\n" << load_average() << "\ndemo server: " << server->origin() << "\n";
  if (!https_note.empty()) std::cout << https_note << "\n";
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
  if (relay) std::cout << "connections through the relay: " << relay->connections() << "\n";

  if (chromium && geteuid() == 0) {
    std::cout << "(Chromium runs with --no-sandbox: it refuses root otherwise; VeloMir's web "
                 "processes keep their sandbox)\n";
  }

  if (!places.velomir || !places.reference) {
    print_engine_comparison(results, places, relay != nullptr);
    std::cout << "\n" << load_average() << "\n";
    return 0;
  }
  auto velomir_launch = median_launch_ms(results[*places.velomir]);
  auto reference_launch = median_launch_ms(results[*places.reference]);
  auto velomir_pss = median_pss_mib(results[*places.velomir]);
  auto reference_pss = median_pss_mib(results[*places.reference]);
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
  if (places.chromium_fresh) {
    auto chromium_launch = median_launch_ms(results[*places.chromium_fresh]);
    auto chromium_pss = median_pss_mib(results[*places.chromium_fresh]);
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
    print_engine_comparison(results, places, relay != nullptr);
    auto engine_summary = [&](const std::string& figure, std::optional<std::size_t> mine,
                              std::optional<std::size_t> theirs, bool memory) {
      if (!mine || !theirs) return;
      auto a = memory ? median_pss_mib(results[*mine]) : median_launch_ms(results[*mine]);
      auto b = memory ? median_pss_mib(results[*theirs]) : median_launch_ms(results[*theirs]);
      if (!a || !b) return;
      std::string note = memory ? fixed(*a - *b, 1) + " MiB more (goal <= +20)"
                                : "ratio " + fixed(*a / *b, 2) + " (goal <= " + fixed(kLaunchGoal, 2) + ")";
      std::cout << summary_line(figure, fixed(*a, memory ? 1 : 0), fixed(*b, memory ? 1 : 0), note);
    };
    engine_summary("chromium engine: launch, loopback, vs chromium --app (median ms)", places.velomir_chromium,
                   places.chromium_fresh, false);
    engine_summary("chromium engine: launch, https 40 ms RTT, vs chromium --app (median ms)",
                   places.velomir_chromium_https, places.chromium_fresh_https, false);
    engine_summary("chromium engine: idle PSS, vs chromium --app (median MiB)", places.velomir_chromium,
                   places.chromium_fresh, true);
  }
  std::cout << summary_line("launch to web app script, demo server (median ms)", fixed(*velomir_launch, 0),
                            fixed(*reference_launch, 0),
                            "start page + probe add " + fixed(100.0 * added / *reference_launch, 0) + "%")
            << summary_line("web app idle PSS, all processes (median MiB)", fixed(*velomir_pss, 1),
                            fixed(*reference_pss, 1), "reference: " + same.description)
            << "\n" << load_average() << "\n";
  return 0;
}

}  // namespace
}  // namespace velomir::bench

int main(int argc, char** argv) { return velomir::bench::bench_main(argc, argv, velomir::bench::run); }
