#include "shell/gtk/core/renderer.hpp"

#include <glib.h>

#include <filesystem>

namespace velomir::shell::gtk {

bool has_gpu_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// With a GPU, GTK's and WebKit's own defaults. Without one, WebKit never composites (it
// paints its page on the CPU; compositing on through Mesa's software rasterizer scored
// 0.7-0.9 x with 1.6-1.9 x the peak memory), and GTK draws the window with cairo.
// Measured 2027-01-03 with bench/velomir_speedometer_bench (Speedometer 3.1, all 20
// suites, interleaved rounds, the two animations; bench/RESULTS.md, section 7), VeloMir
// on GSK gl against VeloMir on GSK cairo, acceleration "never" both:
//                            Speedometer (cairo/gl)  animations   first launch   later   idle PSS
//   15 cores                 1.00 (1.01 busy)        60 fps both  394 vs 696 ms  equal   -81 MiB
//   2 cores (taskset)        0.97 (noise: 0.95-1.09) 60 fps both  396 vs 697 ms  equal   -80 MiB
//   2 cores, both busy       1.04 (0.86-1.13)        56-61 both   751 vs 1284 ms equal   -43 MiB
// GL bought no speed on any shape and cost a cold shader cache on the first launch and
// some 40-80 MiB at idle for as long as the app runs, so cairo it is. (An earlier run on
// a loaded 2-core machine saw cairo's frames stall in the X server; that did not come
// back on either 2-core shape here.)
RendererChoice renderer_choice() {
  // Asked at start and for every window: the machine's GPU is looked up once.
  static const bool gpu = has_gpu_render_node();
  if (gpu) return {nullptr, true};
  return {"cairo", false};
}

void choose_renderer() {
  const RendererChoice choice = renderer_choice();
  if (choice.gsk_renderer) g_setenv("GSK_RENDERER", choice.gsk_renderer, /*overwrite=*/FALSE);
}

std::optional<bool> web_view_acceleration() {
  if (g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") || g_getenv("WEBKIT_FORCE_COMPOSITING_MODE")) return std::nullopt;
  return renderer_choice().web_view_acceleration;
}

}  // namespace velomir::shell::gtk
