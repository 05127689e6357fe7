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

// With a GPU, GTK's and WebKit's own defaults. Without one, what each setting costs
// heavy web apps, measured with bench/velomir_speedometer_bench (Speedometer 3.1, all 20
// suites, 6 interleaved rounds, 2 cores under Xvfb; bench/RESULTS.md, section 5), each
// against the plain WebKitGTK window with GSK gl + acceleration "never", the fastest:
//   GSK cairo + never    0.76 x the score; a moving box at 13 fps instead of 54, since
//                        every frame goes through the X server (UI CPU 2.5 x, Xvfb 10 x);
//                        75 MiB less at idle, the start page about 0.25 s sooner
//   GSK gl + always      0.92 x, 1.8 x the peak memory, the box at 34 fps
//   GSK cairo + always   0.71 x; GTK's and WebKit's defaults 0.81 x
// Mesa's software rasterizer composes the window's few textures cheaply, while WebKit
// without compositing paints its page on the CPU: GSK gl + never is the choice here. It
// costs about 75 MiB more at idle than cairo, still well under a Chromium app window.
RendererChoice renderer_choice() {
  // Asked at start and for every window: the machine's GPU is looked up once.
  static const bool gpu = has_gpu_render_node();
  if (gpu) return {nullptr, true};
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
