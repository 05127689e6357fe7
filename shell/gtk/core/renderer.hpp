#pragma once

#include <optional>

namespace velomir::shell::gtk {

// True when the machine offers a GPU render node. Without one, every GL call runs in
// Mesa's software rasterizer on the CPU.
bool has_gpu_render_node();

// What VeloMir draws with on this machine: GTK's renderer and whether the web view may
// composite its layers with hardware acceleration (WebKit's policy "always" or "never").
struct RendererChoice {
  const char* gsk_renderer = nullptr;  // GSK_RENDERER; nullptr leaves it to GTK
  bool web_view_acceleration = true;
};
RendererChoice renderer_choice();

// Sets GTK's renderer before GTK starts, unless the user already chose one.
void choose_renderer();

// The web view's hardware-acceleration policy (true: "always", false: "never"), or
// nullopt when the user set one of WebKit's compositing variables, which then decide.
std::optional<bool> web_view_acceleration();

}  // namespace velomir::shell::gtk
