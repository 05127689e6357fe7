// One instance per user and `velomir ADDRESS`: the program's one GApplication path,
// the same for both of its engines. The program hands it over (shell/linux), since it
// lives with the other engine's backend.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace velomir::shell::detail {
struct AppCore;
}

namespace velomir::shell::chromium {

struct InstancePath {
  GApplicationFlags flags = G_APPLICATION_DEFAULT_FLAGS;
  // Registers `app`: true when this process runs the app, false when another instance
  // does (which was asked to show its window).
  std::function<bool(GApplication* app, const std::string& identifier, const std::string& product_name)> claim;
  // In the running app: its own command line activates it, and every command line's
  // addresses go to the open handler.
  std::function<void(GApplication* app, detail::AppCore& core)> take_command_lines;
  // In a later start: hands its addresses to the running app; the exit status.
  std::function<int(GApplication* app, detail::AppCore& core)> hand_over_arguments;
};

}  // namespace velomir::shell::chromium
