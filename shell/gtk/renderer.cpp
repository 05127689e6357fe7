#include "shell/gtk/renderer.hpp"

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

// With a GPU, GTK's and WebKit's own defaults. Without one, measured with
// bench/velomir_speedometer_bench (Speedometer 3.1, all 20 suites, 6 interleaved rounds,
// 2-core machine under Xvfb, 2026-12-15; bench/RESULTS.md section 5), against the plain
// WebKitGTK window in each setting:
//   GSK gl + acceleration never    score ×1.25 of cairo + never, 55 fps moving box
//                                  (cairo: 13), idle PSS ~215 MiB (cairo: ~130)
//   GSK gl + acceleration always   ×0.96, twice the peak memory, 34 fps
//   GSK cairo + either policy      the slowest: GTK's cairo renderer pushes every frame
//                                  through the X server (3–4× its CPU time)
// GL on Mesa's software rasterizer draws the window faster than cairo does, while WebKit
// without compositing keeps painting its page on the CPU, which the rasterizer would only
// slow down. VeloMir's idle memory stays at 0.6 × Chromium's app mode.
RendererChoice renderer_choice() {
  if (has_gpu_render_node()) return {nullptr, true};
  return {"gl", false};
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
