// One launch of a contender for the heavy-app benchmark: a Speedometer run (score,
// per-suite times, launch to the page, idle and peak PSS, CPU seconds by process) or an
// animation run (frames per second, counted in the page and on the screen).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/heavy_app_server.hpp"
#include "bench/launch_trial.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::bench {

struct SpeedometerTrial {
  bool ok = false;
  std::string failure;
  double launch_ms = 0;  // until the page reported it was loaded
  double idle_pss_mib = 0;
  double peak_pss_mib = 0;
  double run_s = 0;
  double score = 0;
  std::map<std::string, double> suite_ms;
  std::map<std::string, double> cpu_s;  // by role: UI, web, network, GPU, other, Xvfb
};

struct AnimationTrial {
  bool ok = false;
  std::string failure;
  // Frames per second by phase ("box", "page"): the page's animation-frame callbacks,
  // and the frames that changed the screen.
  std::map<std::string, double> callback_fps;
  std::map<std::string, double> painted_fps;
};

struct HeavyTrialOptions {
  std::chrono::milliseconds idle{3000};
  std::chrono::minutes run_timeout{30};
};

SpeedometerTrial run_speedometer_trial(const e2e::Desktop& desktop, HeavyAppServer& server,
                                       const Contender& contender, const HeavyTrialOptions& options);

AnimationTrial run_animation_trial(const e2e::Desktop& desktop, HeavyAppServer& server, const Contender& contender);

}  // namespace velomir::bench
