#include "shell/chromium/launch_arguments.hpp"

#include "shell/chromium/blank_page.hpp"

namespace velomir::shell::chromium {

namespace {

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// A switch that would open a DevTools endpoint other processes could reach, or that is
// not a switch at all: a bare argument is an address Chromium opens in a tabbed window.
std::optional<std::string> refused_switch(const std::string& text) {
  if (!starts_with(text, "--")) return "\"" + text + "\" is not a switch";
  for (std::string_view reachable : {"--remote-debugging-port", "--remote-debugging-address",
                                     "--remote-allow-origins"}) {
    if (starts_with(text, reachable)) return "\"" + text + "\" would open a DevTools port";
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<std::string>> chromium_arguments(const LaunchSettings& settings, bool as_root) {
  if (settings.profile_dir.empty() || settings.profile_dir.front() != '/') {
    return fail(ErrorCode::kInvalidArguments,
                "the Chromium profile must be an absolute folder, not \"" + settings.profile_dir + "\"");
  }
  if (settings.window_class.empty()) return fail(ErrorCode::kInvalidArguments, "the window class is empty");
  if (settings.width <= 0 || settings.height <= 0) {
    return fail(ErrorCode::kInvalidArguments, "the window size must be positive, not " +
                                                  std::to_string(settings.width) + "x" +
                                                  std::to_string(settings.height));
  }
  auto start_page = blank_page_url(settings.background, settings.title);
  if (!start_page) return start_page.error();

  std::vector<std::string> arguments{
      "--remote-debugging-pipe",
      "--user-data-dir=" + settings.profile_dir,
      "--app=" + start_page.value(),
      "--class=" + settings.window_class,
      "--window-size=" + std::to_string(settings.width) + "," + std::to_string(settings.height),
  };
  if (settings.position) {
    arguments.push_back("--window-position=" + std::to_string(settings.position->x) + "," +
                        std::to_string(settings.position->y));
  }
  for (const char* quiet : {"--no-first-run", "--no-default-browser-check", "--disable-sync",
                            "--disable-extensions", "--disable-component-extensions-with-background-pages",
                            "--disable-default-apps", "--disable-background-networking",
                            "--disable-component-update"}) {
    arguments.emplace_back(quiet);
  }
  if (as_root) {
    // Chromium refuses to start as root with its sandbox. --test-type keeps it from
    // showing its bar about that switch over the page, which the user can't act on.
    arguments.emplace_back("--no-sandbox");
    arguments.emplace_back("--test-type");
  }
  for (const std::string& extra : settings.extra_switches) {
    if (auto refused = refused_switch(extra)) return fail(ErrorCode::kInvalidArguments, *refused);
    arguments.push_back(extra);
  }
  return arguments;
}

}  // namespace velomir::shell::chromium
