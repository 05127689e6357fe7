// Start-up: time from launch until the window shows its page painted, and the idle
// memory of all the app's processes, side by side with a minimal WebKitGTK window.
//
// "Painted" is the first screen grab that shows the page's accent colour (#f5b83d, the
// "Mir" of the start page's heading; the reference pages have a heading in it too):
// before that a window shows only its own background. Every page also asks our server
// for /api/config (VeloMir's own connection probe, made as its window opens; the
// reference pages' script), shown as a milestone. The server answers 503: the start
// page then rests in its offline state, animations paused, and that is the idle state
// whose memory is read.
//
// One more reference shows the start page's own files (offline/) in the plain window,
// with a fetch appended after start.js: the gap between it and VeloMir is what the
// shell costs, the gap between it and the bare page what the start page's content costs.
#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bench/arrival_log.hpp"
#include "bench/bench_binaries.hpp"
#include "bench/bench_options.hpp"
#include "bench/figures.hpp"
#include "bench/launch_trial.hpp"
#include "bench/machine_notes.hpp"
#include "bench/screen_watch.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::bench {
namespace {

// The pages' accent colour, and how many pixels of it make a painted heading.
constexpr std::uint32_t kAccent = 0xf5b83d;
constexpr int kAccentPixels = 100;

constexpr const char* kReferencePage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Reference</title></head>
<body><h1 style="color:#f5b83d">Reference page</h1><script>fetch('/api/config');</script></body></html>
)HTML";

std::string read_start_page_file(const std::string& name) {
  std::ifstream in(start_page_folder() + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Serves the start page's files under /start-page/, the page ending with our fetch.
void serve_start_page(httplib::Server& server) {
  std::string index = read_start_page_file("index.html");
  auto end = index.rfind("</body>");
  if (end != std::string::npos) index.insert(end, "<script>fetch('/api/config');</script>\n");
  server.Get("/start-page/", [index](const httplib::Request&, httplib::Response& response) {
    response.set_content(index, "text/html");
  });
  for (const auto& [name, type] : {std::pair{"start.css", "text/css"}, std::pair{"start.js", "text/javascript"}}) {
    server.Get(std::string("/start-page/") + name,
               [body = read_start_page_file(name), type = std::string(type)](const httplib::Request&,
                                                                              httplib::Response& response) {
                 response.set_content(body, type);
               });
  }
}

std::string delta(double value, double reference, const char* unit, int decimals) {
  double difference = value - reference;
  return (difference >= 0 ? "+" : "") + fixed(difference, decimals) + " " + unit + " (" +
         (difference >= 0 ? "+" : "") + fixed(100.0 * difference / reference, 0) + "%)";
}

int run(const BenchOptions& options) {
  e2e::Desktop desktop;
  e2e::TestServer server;
  ArrivalLog arrivals;
  server.http().Get("/api/config", [&](const httplib::Request&, httplib::Response& response) {
    arrivals.note("/api/config");
    response.status = 503;
    response.set_content("{}", "application/json");
  });
  server.http().Get("/reference/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kReferencePage, "text/html");
  });
  serve_start_page(server.http());
  server.start();

  const std::string page = server.origin() + "/reference/";
  const std::string reference = reference_window_binary();
  std::vector<Contender> contenders{
      {"velomir", {velomir_under_test()}, {{"VELOMIR_SERVER", server.origin()}}},
      {"reference: default renderers", {reference, page}, {}},
      {"reference: GSK cairo + WEBKIT_DISABLE_COMPOSITING_MODE=1",
       {reference, page},
       {{"GSK_RENDERER", "cairo"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}},
      {"reference: GSK cairo + acceleration policy never",
       {reference, "--no-hardware-acceleration", page},
       {{"GSK_RENDERER", "cairo"}}},
  };
  // Not a candidate for the best reference: it shows our start page, not a bare one.
  const RendererSettings same = velomir_renderer_settings();
  Contender start_page{"reference: the start page's own files, " + same.description, {reference}, same.env};
  start_page.argv.insert(start_page.argv.end(), same.reference_args.begin(), same.reference_args.end());
  start_page.argv.push_back(server.origin() + "/start-page/");
  contenders.push_back(start_page);
  const std::size_t bare_references = contenders.size() - 1;

  std::cout << "Start-up benchmark: launch until the page is painted, idle PSS after "
            << options.idle.count() << " ms\n"
            << machine_notes() << "\n";
  TrialOptions trial_options;
  trial_options.idle = options.idle;
  ScreenWatch screen(desktop.display());
  ReadySignal ready = [&](Clock::time_point launched) -> std::optional<Ready> {
    auto painted = screen.wait_for_colour(kAccent, kAccentPixels, launched + trial_options.timeout);
    if (!painted) return std::nullopt;
    Ready ready{*painted, {}};
    if (auto asked = arrivals.wait_for("/api/config", launched, trial_options.timeout)) {
      ready.milestones.emplace_back("GET /api/config", *asked);
    }
    return ready;
  };
  auto results = run_rounds(desktop, contenders, ready, trial_options, options.runs, options.warmup, std::cout);

  std::cout << "\n" << launch_table(contenders, results) << "\n" << milestone_table(contenders, results)
            << "\nprocesses (PSS MiB, last run):\n";
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    std::cout << "  " << contenders[c].name << ": " << process_breakdown(results[c]) << "\n";
  }

  std::optional<double> velomir_launch = median_launch_ms(results[0]);
  std::optional<double> velomir_pss = median_pss_mib(results[0]);
  std::optional<double> best_launch, best_pss;
  for (std::size_t c = 1; c < bare_references; ++c) {
    if (auto launch = median_launch_ms(results[c])) best_launch = std::min(best_launch.value_or(*launch), *launch);
    if (auto pss = median_pss_mib(results[c])) best_pss = std::min(best_pss.value_or(*pss), *pss);
  }
  if (!velomir_launch || !best_launch) {
    std::cout << "\nno comparison: some contender never got ready\n";
    return 1;
  }
  std::cout << "\nvelomir against the reference's best medians: launch "
            << delta(*velomir_launch, *best_launch, "ms", 0) << ", idle PSS "
            << delta(*velomir_pss, *best_pss, "MiB", 1) << "\n";
  std::optional<double> same_page_launch = median_launch_ms(results.back());
  std::optional<double> same_page_pss = median_pss_mib(results.back());
  if (same_page_launch && same_page_pss) {
    std::cout << "velomir against the plain window showing the same start page: launch "
              << delta(*velomir_launch, *same_page_launch, "ms", 0) << ", idle PSS "
              << delta(*velomir_pss, *same_page_pss, "MiB", 1) << "\n";
  }
  std::cout << summary_line("start-up: launch to page painted (median ms)", fixed(*velomir_launch, 0),
                            fixed(*best_launch, 0), "reference best of 3 renderer settings")
            << summary_line("start-up: idle PSS, all processes (median MiB)", fixed(*velomir_pss, 1),
                            fixed(*best_pss, 1), "start page, offline state");
  if (same_page_launch && same_page_pss) {
    std::cout << summary_line("start-up: launch / idle PSS against a plain window showing the start page",
                              fixed(*velomir_launch, 0) + " ms / " + fixed(*velomir_pss, 1) + " MiB",
                              fixed(*same_page_launch, 0) + " ms / " + fixed(*same_page_pss, 1) + " MiB",
                              "what the shell itself costs");
  }
  return 0;
}

}  // namespace
}  // namespace velomir::bench

int main(int argc, char** argv) { return velomir::bench::bench_main(argc, argv, velomir::bench::run); }
