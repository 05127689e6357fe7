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
      {"velomir-cairo",
       {"velomir, GSK_RENDERER=cairo",
        {velomir_under_test()},
        {{"VELOMIR_SERVER", server_origin}, {"GSK_RENDERER", "cairo"}}}},
      // VeloMir's other engine: the system's Chromium over the DevTools pipe.
      {"velomir-chromium",
       {"velomir, VELOMIR_ENGINE=chromium",
        {velomir_under_test()},
        {{"VELOMIR_SERVER", server_origin}, {"VELOMIR_ENGINE", "chromium"}}}},
  };
  // WebKitGTK 6.0's own default policy is "always"; the reference's flag sets "never".
  // GTK's own choice of renderer (no GSK_RENDERER) only with the engine's default too:
  // the plain "default renderers" window.
  const std::string reference = reference_window_binary();
  struct Setting {
    std::string key;
    std::string label;
    e2e::Environment env;
    bool never;
  };
  const std::vector<Setting> settings{
      {"cairo-never", "GSK cairo + acceleration never", {{"GSK_RENDERER", "cairo"}}, true},
      {"cairo-always", "GSK cairo + acceleration always", {{"GSK_RENDERER", "cairo"}}, false},
      {"gl-never", "GSK gl + acceleration never", {{"GSK_RENDERER", "gl"}}, true},
      {"gl-always", "GSK gl + acceleration always", {{"GSK_RENDERER", "gl"}}, false},
      // Layers painted by Skia on the CPU, on two threads, instead of through the
      // software GL rasterizer (WebKitGTK's documented Skia variables).
      {"gl-always-cpu2",
       "GSK gl + acceleration always + WEBKIT_SKIA_ENABLE_CPU_RENDERING=1, WEBKIT_SKIA_CPU_PAINTING_THREADS=2",
       {{"GSK_RENDERER", "gl"}, {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"}, {"WEBKIT_SKIA_CPU_PAINTING_THREADS", "2"}},
       false},
      {"default", "default renderers (GTK's choice + acceleration always)", {}, false},
  };
  for (const Setting& setting : settings) {
    std::vector<std::string> argv{reference};
    if (setting.never) argv.push_back("--no-hardware-acceleration");
    argv.push_back(app_address);
    contenders.push_back({setting.key, {"reference: " + setting.label, argv, setting.env}});
  }
  if (auto chromium = chromium_binary()) {
    contenders.push_back(
        {"chromium", {"chromium --app", chromium_app_argv(*chromium, app_address, desktop.home() + "/chromium"), {}}});
  }
  return contenders;
}

}  // namespace velomir::bench
