#pragma once

namespace velomir::shell::gtk {

// True when the machine offers a GPU render node. Without one, GL rendering falls back
// to a slow software rasterizer: plain cairo drawing and WebKit without compositing
// start faster and use less memory.
bool has_gpu_render_node();

// Picks GTK's renderer before GTK starts, unless the user already chose one.
void choose_renderer();

}  // namespace velomir::shell::gtk
