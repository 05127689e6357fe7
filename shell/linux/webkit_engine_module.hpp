// Loads the WebKitGTK engine's module (shell/gtk/engine_module.hpp) from the package's
// private library folder, found from this executable's own path.
#pragma once

#include <memory>
#include <string>

#include "base/result.hpp"
#include "shell/app_core.hpp"

namespace velomir::shell::linux_engine {

// The module's path: `relative` (to the executable's folder) from the executable at
// `executable`, which is /proc/self/exe's target in the program.
std::string engine_module_path(const std::string& executable, const std::string& relative);

// Loads the module at `path` and builds the engine's app record; the error says what
// failed and which Debian packages the engine needs.
Result<std::shared_ptr<detail::AppCore>> load_webkit_engine(const std::string& path);

// The same for the installed layout, from this process's executable.
Result<std::shared_ptr<detail::AppCore>> load_webkit_engine();

}  // namespace velomir::shell::linux_engine
