// Bridge round trip: how long a page waits for the answer to a command that answers
// at once, timed in the page over many sequential calls, next to a plain same-origin
// fetch() POST to the local server (the cost of a local HTTP round trip).
//
// The server's /api/config answers {}, so connecting succeeds and the window opens the
// web app at /app/, whose script waits at /start until the window has keyboard focus
// (notify answers inline, without showing anything, only while the window is focused),
// then times each command and POSTs every timing to /report.
#include <httplib.h>

#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "bench/bench_binaries.hpp"
#include "bench/bench_options.hpp"
#include "bench/figures.hpp"
#include "bench/machine_notes.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::bench {
namespace {

using Json = nlohmann::json;

// __CALLS__ is replaced by the number of timed calls per command.
constexpr const char* kWebApp = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Bridge round trip</title></head><body><script>
'use strict';
(async () => {
  const calls = __CALLS__;
  const warmup = 100;
  const bridge = window.__VELOMIR__;
  // Outside VeloMir (the reference window) the same request goes out by the same code.
  async function plainInvoke(command, args) {
    const response = await fetch('velomir-ipc://localhost/' + encodeURIComponent(command), {
      cache: 'no-store',
      headers: { 'Velomir-Arguments': encodeURIComponent(JSON.stringify(args === undefined ? {} : args)) },
    });
    const text = await response.text();
    let value;
    try { value = JSON.parse(text); } catch (_) { value = text; }
    if (response.ok) return value;
    throw value;
  }
  const fetchEcho = () => fetch('/echo', { method: 'POST', body: '{}',
                                           headers: { 'Content-Type': 'application/json' } })
                              .then((response) => response.text());
  const cases = bridge ? [
    ['enable_notifications', () => bridge.invoke('enable_notifications')],
    ['notify', () => bridge.invoke('notify', { title: 'Round trip', body: 'timed' })],
    ['nope', () => bridge.invoke('nope')],
    // The bridge sends its arguments in a header of its own, which makes each call a
    // CORS request needing a preflight (kept between calls); the same call without
    // arguments is a simple request and needs none.
    ['simple', () => fetch('velomir-ipc://localhost/enable_notifications', { cache: 'no-store' })
                        .then((response) => response.text())],
    ['fetch', fetchEcho],
  ] : [
    ['echo', () => plainInvoke('enable_notifications')],
    ['fetch', fetchEcho],
  ];
  // The smallest step performance.now() takes here: timings below it are noise.
  let granularity = Infinity;
  for (let i = 0; i < 20; i++) {
    const start = performance.now();
    let now = start;
    while (now === start) now = performance.now();
    granularity = Math.min(granularity, now - start);
  }
  await fetch('/start');
  const report = { granularity_ms: granularity, isolated: self.crossOriginIsolated === true,
                   focused: document.hasFocus(), results: {} };
  for (const [name, call] of cases) {
    let first;
    try { first = { ok: true, value: await call() }; } catch (error) { first = { ok: false, value: error }; }
    for (let i = 0; i < warmup; i++) { try { await call(); } catch (_) {} }
    const times = new Array(calls);
    for (let i = 0; i < calls; i++) {
      const start = performance.now();
      try { await call(); } catch (_) {}
      times[i] = performance.now() - start;
    }
    // One clock reading for the whole batch: what a burst of calls costs on average.
    const start = performance.now();
    for (let i = 0; i < calls; i++) { try { await call(); } catch (_) {} }
    const mean_ms = (performance.now() - start) / calls;
    times.sort((a, b) => a - b);
    report.results[name] = { first, times, mean_ms };
  }
  // Calls that come one at a time, as clicks do: each after a pause longer than the
  // engine keeps a CORS preflight answer by default (5 s) unless told longer.
  const sporadic = bridge ? () => bridge.invoke('enable_notifications')
                          : () => plainInvoke('enable_notifications');
  const pauses = [];
  for (let i = 0; i < __PAUSED_CALLS__; i++) {
    await new Promise((resolve) => setTimeout(resolve, 6000));
    const start = performance.now();
    try { await sporadic(); } catch (_) {}
    pauses.push(performance.now() - start);
  }
  pauses.sort((a, b) => a - b);
  report.results.paused = { first: { ok: true, value: true }, times: pauses,
                            mean_ms: pauses.reduce((a, b) => a + b, 0) / Math.max(1, pauses.length) };
  await fetch('/report', { method: 'POST', body: JSON.stringify(report),
                           headers: { 'Content-Type': 'application/json' } });
})();
</script></body></html>
)HTML";

// Holds the page's /start request until the benchmark lets it go.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  bool wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, timeout, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

constexpr int kPausedCalls = 5;

std::string web_app(int calls) {
  std::string page = kWebApp;
  auto fill = [&page](std::string_view name, int value) {
    page.replace(page.find(name), name.size(), std::to_string(value));
  };
  fill("__CALLS__", calls);
  fill("__PAUSED_CALLS__", kPausedCalls);
  return page;
}

std::string microseconds(double ms) { return fixed(ms * 1000.0, 0); }

// Waits for the n-th report (1-based) and reads it.
std::optional<Json> wait_for_report(const e2e::TestServer& server, std::size_t n) {
  std::vector<std::string> reports;
  if (!e2e::eventually([&] { return (reports = server.reports()).size() >= n; }, std::chrono::minutes(10),
                       std::chrono::milliseconds(200))) {
    return std::nullopt;
  }
  Json report = Json::parse(reports[n - 1], nullptr, false);
  if (report.is_discarded()) return std::nullopt;
  return report;
}

struct Row {
  std::string label;
  const Json* report;
  std::string key;
};

std::string first_answer(const Json& first) {
  std::string answer = std::string(first.value("ok", false) ? "resolves " : "rejects ") +
                       (first.contains("value") ? first["value"].dump() : "undefined");
  return answer.size() > 44 ? answer.substr(0, 41) + "..." : answer;
}

int run(const BenchOptions& options) {
  e2e::Desktop desktop;
  e2e::TestServer server;
  Gate gate;
  // A local HTTP round trip should not pay for a fresh connection every few requests.
  server.http().set_keep_alive_max_count(1000000);
  server.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  const std::string page = web_app(options.calls);
  server.http().Get("/app/", [&page](const httplib::Request&, httplib::Response& response) {
    // Cross-origin isolation: without it the engine coarsens performance.now() to whole
    // milliseconds, too coarse for sub-millisecond round trips.
    response.set_header("Cross-Origin-Opener-Policy", "same-origin");
    response.set_header("Cross-Origin-Embedder-Policy", "require-corp");
    response.set_content(page, "text/html");
  });
  server.http().Get("/start", [&gate](const httplib::Request&, httplib::Response& response) {
    response.status = gate.wait(std::chrono::seconds(60)) ? 204 : 503;
  });
  server.http().Post("/echo", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  server.start();

  std::cout << "Bridge round trip: " << options.calls << " sequential calls per command, timed in the page\n"
            << machine_notes() << "\n";

  // VeloMir: connect, open the web app, and let it time the bridge.
  e2e::Environment app_env = desktop.environment();
  app_env["VELOMIR_SERVER"] = server.origin();
  auto app = std::make_unique<e2e::Process>(std::vector<std::string>{velomir_under_test()}, app_env, desktop.home());
  std::optional<std::string> window = desktop.find_window("VeloMir", std::chrono::seconds(30));
  if (!window) {
    std::cerr << "no window; stderr:\n" << app->stderr_text();
    return 1;
  }
  // Focus, and make sure it stuck, before the page starts timing.
  bool focused = e2e::eventually([&] {
    desktop.xdotool({"windowfocus", "--sync", *window});
    return desktop.xdotool({"getwindowfocus"}).find(*window) != std::string::npos;
  }, std::chrono::seconds(10), std::chrono::milliseconds(200));
  gate.open();
  std::optional<Json> velomir = wait_for_report(server, 1);
  if (!velomir) {
    std::cerr << "velomir's page sent no readable report; stderr:\n" << app->stderr_text();
    return 1;
  }
  app->terminate();

  // The reference: a plain WebKitGTK window with an IPC scheme that answers at once,
  // on the same page, with the renderer settings VeloMir picks here.
  RendererSettings settings = velomir_renderer_settings();
  std::vector<std::string> argv{reference_window_binary(), "--ipc-echo"};
  argv.insert(argv.end(), settings.reference_args.begin(), settings.reference_args.end());
  argv.push_back(server.origin() + "/app/");
  e2e::Environment env = desktop.environment();
  for (const auto& [name, value] : settings.env) env[name] = value;
  e2e::Process reference(argv, env, desktop.home());
  std::optional<Json> baseline = wait_for_report(server, 2);
  if (!baseline) {
    std::cerr << "the reference's page sent no readable report; stderr:\n" << reference.stderr_text();
    return 1;
  }
  reference.terminate();

  const std::vector<Row> rows{
      {"velomir: enable_notifications (worker pool task)", &*velomir, "enable_notifications"},
      {"velomir: notify, window focused (inline, UI thread)", &*velomir, "notify"},
      {"velomir: nope (rejected by the ACL, UI thread)", &*velomir, "nope"},
      {"velomir: enable_notifications as a simple request", &*velomir, "simple"},
      {"velomir: enable_notifications, each after 6 s idle", &*velomir, "paused"},
      {"velomir: fetch() POST to the same-origin server", &*velomir, "fetch"},
      {"reference: custom scheme answering at once", &*baseline, "echo"},
      {"reference: the same, each after 6 s idle", &*baseline, "paused"},
      {"reference: fetch() POST to the same-origin server", &*baseline, "fetch"},
  };
  std::vector<std::vector<std::string>> lines;
  std::map<std::string, Summary> summaries;
  for (const auto& row : rows) {
    const Json& result = (*row.report)["results"][row.key];
    Summary summary = summarize(result.value("times", std::vector<double>{}));
    summaries[row.label] = summary;
    lines.push_back({row.label, first_answer(result["first"]), microseconds(summary.median),
                     microseconds(summary.p99), microseconds(summary.min), microseconds(summary.max),
                     microseconds(result.value("mean_ms", 0.0)), std::to_string(summary.count)});
  }
  std::cout << "\n"
            << table({"", "first answer", "median µs", "p99 µs", "min µs", "max µs", "burst mean µs", "calls"},
                     lines)
            << "\nperformance.now() step in the page: " << microseconds(velomir->value("granularity_ms", 0.0))
            << " µs (cross-origin isolated: " << (velomir->value("isolated", false) ? "yes" : "no")
            << "); window focused: " << (focused ? "yes" : "no")
            << ", page had focus: " << (velomir->value("focused", false) ? "yes" : "no") << "\n";

  auto figures = [&](std::size_t row) {
    const Summary& summary = summaries[rows[row].label];
    return microseconds(summary.median) + " / " + microseconds(summary.p99);
  };
  constexpr std::size_t kFetch = 5, kFloor = 6, kFloorPaused = 7;
  for (const auto& [row, name] : {std::pair{0, "enable_notifications"}, std::pair{1, "notify (focused)"},
                                  std::pair{2, "nope (ACL reject)"}}) {
    std::cout << summary_line(std::string("bridge round trip: ") + name + " (median / p99 µs)", figures(row),
                              figures(kFloor), "reference: bare custom scheme; same-origin fetch " + figures(kFetch));
  }
  std::cout << summary_line("bridge round trip: a call after 6 s idle (median / max of 5, µs)",
                            microseconds(summaries[rows[4].label].median) + " / " +
                                microseconds(summaries[rows[4].label].max),
                            microseconds(summaries[rows[kFloorPaused].label].median) + " / " +
                                microseconds(summaries[rows[kFloorPaused].label].max),
                            "reference: bare custom scheme");
  return 0;
}

}  // namespace
}  // namespace velomir::bench

int main(int argc, char** argv) { return velomir::bench::bench_main(argc, argv, velomir::bench::run); }
