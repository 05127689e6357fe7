// The module's entry point (engine_module.hpp); everything else it holds is the backend.
#include "shell/gtk/engine_module.hpp"

#include <type_traits>

#include "shell/gtk/core/webkit_app.hpp"

extern "C" __attribute__((visibility("default"))) void velomir_webkit_engine_app(
    std::shared_ptr<velomir::shell::detail::AppCore>* app) {
  // The executable chose GTK's renderer before it loaded the module (choose_renderer
  // sets the environment, which the threads the module's libraries start may read).
  *app = std::make_shared<velomir::shell::gtk::WebkitApp>();
}

// The executable names the entry point by its string; this keeps the two in step.
static_assert(std::string_view(velomir::shell::gtk::kEngineModuleEntry) == "velomir_webkit_engine_app");
static_assert(std::is_same_v<decltype(&velomir_webkit_engine_app), velomir::shell::gtk::EngineModuleEntry>);
