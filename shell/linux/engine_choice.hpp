// Which engine the program runs on: the one VELOMIR_ENGINE names (chromium or webkit),
// else the system's Chromium when it is installed, else WebKitGTK.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velomir::shell::linux_engine {

inline constexpr std::string_view kEngineVariable = "VELOMIR_ENGINE";

enum class Engine { kChromium, kWebKit };

struct EngineChoice {
  Engine engine;
  std::string chromium;  // the program to run, for kChromium
  // One line for standard error when the program chose by itself: which engine, and
  // why. Empty when VELOMIR_ENGINE asked for it (a later start that only hands over its
  // addresses then says nothing either).
  std::string reason;
};

// `requested`: VELOMIR_ENGINE's value (unset and empty alike mean no request);
// `chromium`: find_chromium's answer. An error when the requested engine can't start
// (it names the package to install) or the value names no engine.
Result<EngineChoice> choose_engine(const std::optional<std::string>& requested, const Result<std::string>& chromium);

}  // namespace velomir::shell::linux_engine
