#include "bench/rendering_contenders.hpp"

#include <unistd.h>

#include "bench/bench_binaries.hpp"

namespace velomir::bench {

std::vector<std::string> chromium_app_argv(const std::string& chromium, const std::string& address,
                                           const std::string& profile) {
  std::vector<std::string> argv{chromium,
                                "--app=" + address,
                                "--user-data-dir=" + profile,
                                "--no-first-run",
                                "--no-default-browser-check",
                                "--disable-sync",
                                "--disable-component-update",
                                "--password-store=basic",
                                "--ozone-platform=x11"};
  // It refuses to run as root otherwise.
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  return argv;
}

std::vector<KeyedContender> rendering_contenders(const std::string& server_origin, const std::string& app_address,
                                                 const e2e::Desktop& desktop) {
  std::vector<KeyedContender> contenders{
      {"velomir", {"velomir as built", {velomir_under_test()}, {{"VELOMIR_SERVER", server_origin}}}},
      {"velomir-gl",
       {"velomir, GSK_RENDERER=gl", {velomir_under_test()}, {{"VELOMIR_SERVER", server_origin}, {"GSK_RENDERER", "gl"}}}},
  };
  // WebKitGTK 6.0's own default policy is "always"; the reference's flag sets "never".
  const std::string reference = reference_window_binary();
  struct Renderer {
    const char* key;
    const char* label;
    const char* gsk;  // nullptr: GTK's own choice
  };
  for (const Renderer& renderer : {Renderer{"cairo", "GSK cairo", "cairo"}, Renderer{"gl", "GSK gl", "gl"},
                                   Renderer{"gtkdefault", "GTK's default renderer", nullptr}}) {
    e2e::Environment env;
    if (renderer.gsk) env["GSK_RENDERER"] = renderer.gsk;
    contenders.push_back({std::string(renderer.key) + "-never",
                          {std::string("reference: ") + renderer.label + " + acceleration never",
                           {reference, "--no-hardware-acceleration", app_address},
                           env}});
    contenders.push_back({std::string(renderer.key) + "-always",
                          {std::string("reference: ") + renderer.label + " + acceleration always (compositing)",
                           {reference, app_address},
                           env}});
  }
  if (auto chromium = chromium_binary()) {
    contenders.push_back(
        {"chromium", {"chromium --app", chromium_app_argv(*chromium, app_address, desktop.home() + "/chromium"), {}}});
  }
  return contenders;
}

}  // namespace velomir::bench
