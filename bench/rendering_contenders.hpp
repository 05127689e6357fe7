// The programs the heavy-app benchmark holds side by side, each by a short key: VeloMir
// as built (and with GTK's GL or cairo renderer asked for through the environment, which
// VeloMir honours, and on its Chromium engine), the bare reference window in each GTK
// renderer / WebKit acceleration-policy combination, and Chromium's app mode when it is
// installed.
#pragma once

#include <string>
#include <vector>

#include "bench/launch_trial.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::bench {

struct KeyedContender {
  std::string key;
  Contender contender;
};

// Every contender, VeloMir first. server_origin: VeloMir's server; app_address: what the
// others open directly. Chromium's profile folder is replaced by a fresh one per launch.
std::vector<KeyedContender> rendering_contenders(const std::string& server_origin, const std::string& app_address,
                                                 const e2e::Desktop& desktop);

// Chromium's app window on `address` with the given profile folder and none of its
// first-run questions.
std::vector<std::string> chromium_app_argv(const std::string& chromium, const std::string& address,
                                           const std::string& profile);

}  // namespace velomir::bench
