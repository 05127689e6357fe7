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

void choose_renderer() {
  if (!has_gpu_render_node()) g_setenv("GSK_RENDERER", "cairo", /*overwrite=*/FALSE);
}

}  // namespace velomir::shell::gtk
