#include "bench/heavy_app_trial.hpp"

#include <stdlib.h>

#include <thread>

#include "bench/heavy_app_pages.hpp"
#include "bench/painted_frames.hpp"
#include "bench/peak_memory.hpp"
#include "bench/process_cpu.hpp"
#include "bench/process_memory.hpp"
#include "bench/text_tail.hpp"

namespace velomir::bench {

namespace {

constexpr auto kReadyTimeout = std::chrono::seconds(90);

// Chromium gets a profile folder it has never seen at every launch.
std::vector<std::string> with_fresh_profile(std::vector<std::string> argv, const std::string& home) {
  for (auto& argument : argv) {
    if (argument.rfind("--user-data-dir=", 0) != 0) continue;
    std::string folder = home + "/chromium-XXXXXX";
    if (mkdtemp(folder.data())) argument = "--user-data-dir=" + folder;
  }
  return argv;
}

// A launched contender, ended with all its helpers when it goes out of scope.
class Launched {
 public:
  Launched(const e2e::Desktop& desktop, const Contender& contender) {
    e2e::Environment env = desktop.environment();
    for (const auto& [name, value] : contender.extra_env) env[name] = value;
    launched_at = Clock::now();
    process = std::make_unique<e2e::Process>(with_fresh_profile(contender.argv, desktop.home()), env, desktop.home());
  }
  ~Launched() {
    // Helpers in a session of their own follow their parent out; wait for them so the
    // next contender starts on a quiet machine.
    std::vector<pid_t> pids = process_tree(process->pid());
    process->terminate();
    e2e::eventually([&] { return !any_alive(pids); }, std::chrono::seconds(10));
  }
  std::string why_not() { return "stderr: " + last_lines(process->stderr_text(), 5); }

  Clock::time_point launched_at;
  std::unique_ptr<e2e::Process> process;
};

double cpu_or_zero(std::optional<pid_t> pid) {
  if (!pid) return 0;
  return cpu_seconds(*pid).value_or(0);
}

}  // namespace

SpeedometerTrial run_speedometer_trial(const e2e::Desktop& desktop, HeavyAppServer& server,
                                       const Contender& contender, const HeavyTrialOptions& options) {
  SpeedometerTrial trial;
  const std::optional<pid_t> xvfb = own_child_named("Xvfb");
  server.serve(ServedApp::speedometer);
  Launched app(desktop, contender);
  const pid_t root = app.process->pid();
  PeakMemory peak(root, std::chrono::milliseconds(1000));

  auto ready = server.wait_for_report("ready", app.launched_at + kReadyTimeout);
  if (!ready) {
    trial.failure = "page never ready; " + app.why_not();
    return trial;
  }
  trial.launch_ms = milliseconds_between(app.launched_at, ready->at);
  std::this_thread::sleep_for(options.idle);
  trial.idle_pss_mib = static_cast<double>(total_pss_kib(tree_pss(root))) / 1024.0;

  CpuSnapshot before = cpu_snapshot(process_tree(root), root);
  double xvfb_before = cpu_or_zero(xvfb);
  const Clock::time_point started = Clock::now();
  server.go();
  auto done = server.wait_for_report("done", started + options.run_timeout);
  const Clock::time_point ended = Clock::now();
  CpuSnapshot after = cpu_snapshot(process_tree(root), root);
  trial.cpu_s = cpu_used_by_role(before, after);
  trial.cpu_s["Xvfb"] = cpu_or_zero(xvfb) - xvfb_before;
  trial.peak_pss_mib = peak.stop();
  trial.run_s = std::chrono::duration<double>(ended - started).count();

  if (!done) {
    trial.failure = "no result within the time allowed; " + app.why_not();
    return trial;
  }
  if (done->body.contains("error")) {
    trial.failure = "Speedometer failed: " + done->body["error"].dump();
    return trial;
  }
  trial.score = done->body.value("score", 0.0);
  for (const auto& [name, ms] : done->body["suites"].items()) trial.suite_ms[name] = ms.get<double>();
  trial.ok = trial.score > 0;
  if (!trial.ok) trial.failure = "no score";
  return trial;
}

AnimationTrial run_animation_trial(const e2e::Desktop& desktop, HeavyAppServer& server, const Contender& contender) {
  AnimationTrial trial;
  server.serve(ServedApp::animation);
  Launched app(desktop, contender);
  if (!server.wait_for_report("ready", app.launched_at + kReadyTimeout)) {
    trial.failure = "page never ready; " + app.why_not();
    return trial;
  }
  std::vector<std::uint32_t> colours = kBoxColours;
  colours.insert(colours.end(), kPageColours.begin(), kPageColours.end());
  PaintedFrames painted(desktop.display(), colours);
  server.go();
  for (const std::string phase : {"box", "page"}) {
    auto of_phase = [&](const char* kind) {
      return [kind, phase](const nlohmann::json& body) {
        return body.value("kind", "") == kind && body.value("phase", "") == phase;
      };
    };
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    auto mark = server.wait_for_report(of_phase("mark"), deadline);
    auto frames = server.wait_for_report(of_phase("frames"), deadline);
    if (!mark || !frames) {
      trial.failure = "no frame count for " + phase + "; " + app.why_not();
      return trial;
    }
    double ms = frames->body.value("ms", 0.0);
    if (ms <= 0) {
      trial.failure = "empty frame count for " + phase;
      return trial;
    }
    trial.callback_fps[phase] = 1000.0 * frames->body.value("frames", 0) / ms;
    double watched_s = std::chrono::duration<double>(frames->at - mark->at).count();
    trial.painted_fps[phase] = painted.changes_between(mark->at, frames->at) / watched_s;
  }
  trial.ok = true;
  return trial;
}

}  // namespace velomir::bench
