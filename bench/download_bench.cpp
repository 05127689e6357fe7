// Download throughput: a large file from a local server into the Downloads folder,
// through VeloMir (the web app's page starts the download, the file is complete when its
// final name appears), through a plain WebKitGTK window with the engine's own download
// handling (complete when its temporary ".wkdownload" file is gone), and through curl
// writing to a file in the same folder, in the same run against the same server. Each
// is timed from the server's receipt of the request to the complete file. Memory: the
// app's PSS while a download runs, above its PSS just before, for a small and a large
// file; it should not grow with the size.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "bench/bench_binaries.hpp"
#include "bench/bench_options.hpp"
#include "bench/figures.hpp"
#include "bench/machine_notes.hpp"
#include "bench/process_memory.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/e2e/web_app_fixture.hpp"

namespace velomir::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kLarge = 200 * kMiB;
constexpr std::size_t kSmall = 20 * kMiB;

constexpr const char* kPageScript = R"JS(
velomirTest.actions.link = (step) => {
  const link = document.createElement('a');
  link.href = step.href;
  document.body.appendChild(link);
  link.click();
  link.remove();
  return true;
};
)JS";

// When the server last received a request for a file.
class RequestClock {
 public:
  void mark() {
    std::lock_guard lock(mutex_);
    last_ = Clock::now();
    ++count_;
  }
  int count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  Clock::time_point last() const {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  mutable std::mutex mutex_;
  Clock::time_point last_{};
  int count_ = 0;
};

// Serves /files/<bytes>: that many bytes, with their length, from one block repeated,
// so the server itself needs no memory for large files.
void file_route(httplib::Server& http, RequestClock& clock) {
  http.Get(R"(/files/(\d+))", [&clock](const httplib::Request& request, httplib::Response& response) {
    clock.mark();
    const std::size_t size = std::stoull(request.matches[1]);
    response.set_header("Content-Disposition", "attachment; filename=\"bench-" + std::to_string(size) + ".bin\"");
    response.set_content_provider(size, "application/octet-stream",
                                  [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                    static const std::string block(kMiB, 'v');
                                    std::size_t n = std::min({length, block.size(), kMiB - offset % kMiB});
                                    return sink.write(block.data(), n);
                                  });
  });
}

bool exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

double mib_per_s(std::size_t bytes, double seconds) { return static_cast<double>(bytes) / kMiB / seconds; }

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::optional<double> curl_seconds(const std::string& url, const std::string& target, const RequestClock& clock) {
  int status = 0;
  e2e::run({"curl", "-sS", "-o", target, url}, {{"PATH", std::getenv("PATH")}}, &status);
  double seconds = seconds_since(clock.last());
  struct stat info {};
  bool complete = status == 0 && stat(target.c_str(), &info) == 0;
  std::remove(target.c_str());
  if (!complete) return std::nullopt;
  return seconds;
}

struct VelomirTrial {
  double seconds = 0;
  double idle_pss_mib = 0;
  double peak_pss_mib = 0;
};

std::optional<VelomirTrial> velomir_trial(e2e::ScriptedWebApp& app, const std::string& folder, std::size_t size,
                                         const RequestClock& clock) {
  const std::string file = folder + "/bench-" + std::to_string(size) + ".bin";
  pid_t root = app.velomir().pid();
  VelomirTrial trial;
  trial.idle_pss_mib = total_pss_kib(tree_pss(root)) / 1024.0;
  std::atomic<bool> done{false};
  long peak_kib = 0;
  std::thread sampler([&] {
    while (!done) {
      peak_kib = std::max(peak_kib, total_pss_kib(tree_pss(root)));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  app.post({{"action", "link"}, {"href", "/files/" + std::to_string(size)}});
  bool arrived = e2e::eventually([&] { return exists(file); }, std::chrono::minutes(5), std::chrono::milliseconds(5));
  trial.seconds = seconds_since(clock.last());
  done = true;
  sampler.join();
  trial.peak_pss_mib = peak_kib / 1024.0;
  std::remove(file.c_str());
  if (!arrived) return std::nullopt;
  return trial;
}

// The engine's own download, in a plain window that opens the file's address: it
// saves under the suggested name in the Downloads folder, writing "<name>.wkdownload"
// and moving it into place at the end.
std::optional<double> engine_seconds(const e2e::Desktop& desktop, const std::string& url, const std::string& file,
                                     const RequestClock& clock) {
  int before = clock.count();
  e2e::Process window({reference_window_binary(), url}, desktop.environment(), desktop.home());
  bool complete = e2e::eventually(
      [&] {
        struct stat info {};
        return clock.count() > before && stat(file.c_str(), &info) == 0 &&
               static_cast<std::size_t>(info.st_size) == kLarge && !exists(file + ".wkdownload");
      },
      std::chrono::minutes(5), std::chrono::milliseconds(5));
  double seconds = seconds_since(clock.last());
  window.terminate();
  std::remove(file.c_str());
  if (!complete) return std::nullopt;
  return seconds;
}

int run(const BenchOptions& options) {
  e2e::Desktop desktop;
  const std::string folder = desktop.home() + "/Downloads";
  mkdir(folder.c_str(), 0755);
  std::ofstream(desktop.environment().at("XDG_CONFIG_HOME") + "/user-dirs.dirs")
      << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
  RequestClock clock;
  e2e::ScriptedWebApp app(kPageScript, [&clock](httplib::Server& http) { file_route(http, clock); });
  if (!app.launch(desktop)) {
    std::cerr << "velomir did not load the web app\n";
    return 1;
  }
  std::cout << "Download throughput: " << kLarge / kMiB << " MiB from a local server into Downloads\n"
            << machine_notes() << "\n";

  const int runs = std::max(1, std::min(options.runs, 5));
  std::vector<double> velomir_rates, engine_rates, curl_rates, growth_large, growth_small;
  const std::string large_url = app.origin() + "/files/" + std::to_string(kLarge);
  for (int i = 0; i < options.warmup + runs; ++i) {
    auto small = velomir_trial(app, folder, kSmall, clock);
    auto large = velomir_trial(app, folder, kLarge, clock);
    auto engine = engine_seconds(desktop, large_url, folder + "/bench-" + std::to_string(kLarge) + ".bin", clock);
    auto curl = curl_seconds(large_url, folder + "/curl.bin", clock);
    if (!small || !large || !engine || !curl) {
      std::cerr << "a download did not complete\n";
      return 1;
    }
    if (i < options.warmup) continue;
    velomir_rates.push_back(mib_per_s(kLarge, large->seconds));
    engine_rates.push_back(mib_per_s(kLarge, *engine));
    curl_rates.push_back(mib_per_s(kLarge, *curl));
    growth_large.push_back(large->peak_pss_mib - large->idle_pss_mib);
    growth_small.push_back(small->peak_pss_mib - small->idle_pss_mib);
    std::cout << "run " << i - options.warmup + 1 << ": velomir " << fixed(velomir_rates.back(), 0)
              << " MiB/s, plain WebKitGTK " << fixed(engine_rates.back(), 0) << " MiB/s, curl "
              << fixed(curl_rates.back(), 0) << " MiB/s; PSS during download +"
              << fixed(growth_small.back(), 1) << " MiB (" << kSmall / kMiB << " MiB file), +"
              << fixed(growth_large.back(), 1) << " MiB (" << kLarge / kMiB << " MiB file)\n";
  }
  Summary velomir = summarize(velomir_rates);
  Summary engine = summarize(engine_rates);
  Summary curl = summarize(curl_rates);
  double ratio = velomir.median / curl.median;
  std::cout << "\n"
            << table({"contender", "MiB/s (min / median / max)"},
                     {{"velomir", min_median_max(velomir, 0)},
                      {"plain WebKitGTK window, engine's own download", min_median_max(engine, 0)},
                      {"curl -o file", min_median_max(curl, 0)}})
            << "\nvelomir at " << fixed(ratio, 2) << "x curl's median rate (goal: at least 0.8x)\n"
            << "PSS above idle while downloading (median MiB): " << fixed(summarize(growth_small).median, 1)
            << " for " << kSmall / kMiB << " MiB, " << fixed(summarize(growth_large).median, 1) << " for "
            << kLarge / kMiB << " MiB\n";
  std::cout << summary_line("download 200 MiB, local server (median MiB/s)", fixed(velomir.median, 0),
                            fixed(curl.median, 0),
                            "reference: curl; " + fixed(ratio, 2) + "x, goal >= 0.8x; plain WebKitGTK " +
                                fixed(engine.median, 0))
            << summary_line("PSS growth while downloading 20 / 200 MiB (median MiB)",
                            fixed(summarize(growth_small).median, 1) + " / " +
                                fixed(summarize(growth_large).median, 1),
                            "-", "should not grow with the file's size");
  return 0;
}

}  // namespace
}  // namespace velomir::bench

int main(int argc, char** argv) { return velomir::bench::bench_main(argc, argv, velomir::bench::run); }
