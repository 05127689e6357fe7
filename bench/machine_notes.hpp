// What the figures were measured on: processor, memory, engine versions and whether a
// GPU render node exists (which decides VeloMir's renderer settings).
#pragma once

#include <string>

#include "tests/e2e/harness.hpp"

namespace velomir::bench {

std::string machine_notes();

// The machine's load right now: "load 1.23 0.98 0.75" (1, 5 and 15 minutes), the best
// hint of how much other work shared the cores with a measurement.
std::string load_average();

// Environment and arguments that give a plain WebKitGTK window the renderer settings
// VeloMir picks on this machine (shell/gtk/app/renderer.cpp).
struct RendererSettings {
  std::string description;
  e2e::Environment env;
  std::vector<std::string> reference_args;  // before the URL
};
RendererSettings velomir_renderer_settings();

}  // namespace velomir::bench
