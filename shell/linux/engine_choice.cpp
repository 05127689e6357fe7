#include "shell/linux/engine_choice.hpp"

#include "shell/chromium/chromium_executable.hpp"

namespace velomir::shell::linux_engine {

namespace {

std::string variable() { return std::string(kEngineVariable); }

// find_chromium's error names the package when Chromium is missing, but not when
// VELOMIR_CHROMIUM points elsewhere: the line always says what to install.
std::string chromium_missing(const std::string& why) {
  const std::string package = "the Debian package " + std::string(chromium::kChromiumPackage);
  if (why.find(package) != std::string::npos) return why;
  return why + "; the Chromium engine needs " + package;
}

}  // namespace

Result<EngineChoice> choose_engine(const std::optional<std::string>& requested, const Result<std::string>& chromium) {
  const std::string asked = requested.value_or("");
  if (asked == "webkit") {
    return EngineChoice{Engine::kWebKit, "", ""};
  }
  if (asked == "chromium") {
    if (!chromium) {
      return fail(variable() + "=chromium, but Chromium can't start: " + chromium_missing(chromium.error().message));
    }
    return EngineChoice{Engine::kChromium, chromium.value(), ""};
  }
  if (!asked.empty()) {
    return fail(variable() + " must be chromium or webkit, not \"" + asked + "\"");
  }
  // The system's Chromium when it is there: it gets security updates on this system
  // (WebKitGTK no longer does), shows web content to screen readers and runs heavy web
  // apps faster. WebKitGTK otherwise, and on request.
  if (chromium) {
    return EngineChoice{Engine::kChromium, chromium.value(),
                        "engine: Chromium (" + chromium.value() + "); " + variable() + "=webkit runs WebKitGTK"};
  }
  return EngineChoice{Engine::kWebKit, "", "engine: WebKitGTK (the Chromium engine needs the Debian package " +
                                               std::string(chromium::kChromiumPackage) + ")"};
}

}  // namespace velomir::shell::linux_engine
