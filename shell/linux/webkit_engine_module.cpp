#include "shell/linux/webkit_engine_module.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "shell/gtk/engine_module.hpp"

namespace velomir::shell::linux_engine {

namespace {

// What the engine needs, for the line that says why it can't start.
constexpr const char* kNeeds =
    "; the WebKitGTK engine needs its module libvelomir-webkit.so from the Debian package velomir "
    "and WebKitGTK from the Debian package libwebkitgtk-6.0-4";

Error cant_load(const std::string& why) { return fail("the WebKitGTK engine can't be loaded: " + why + kNeeds); }

}  // namespace

std::string engine_module_path(const std::string& executable, const std::string& relative) {
  std::filesystem::path folder = std::filesystem::path(executable).parent_path();
  return (folder / relative / std::string(gtk::kEngineModuleFile)).lexically_normal().string();
}

Result<std::shared_ptr<detail::AppCore>> load_webkit_engine(const std::string& path) {
  // An absolute path: dlopen searches nothing, so no folder of anyone else's is asked.
  if (!std::filesystem::path(path).is_absolute()) return cant_load("\"" + path + "\" is not an absolute path");
  // Every symbol bound now: a module that doesn't fit this executable fails here, not
  // in the middle of a window. It stays loaded for the life of the process.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    return cant_load(why ? why : path);
  }
  auto entry = reinterpret_cast<gtk::EngineModuleEntry>(dlsym(module, gtk::kEngineModuleEntry));
  if (!entry) return cant_load(path + " has no entry point " + gtk::kEngineModuleEntry);
  std::shared_ptr<detail::AppCore> app;
  entry(&app);
  if (!app) return cant_load(path + " built no app");
  return app;
}

Result<std::shared_ptr<detail::AppCore>> load_webkit_engine() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return cant_load("this program's own path is unknown (" + error.message() + ")");
  return load_webkit_engine(engine_module_path(executable.string(), VELOMIR_ENGINE_MODULES_RELATIVE_DIR));
}

}  // namespace velomir::shell::linux_engine
