// The engine the velomir program runs on: Chromium or WebKitGTK (engine_choice.hpp), the
// latter from its module (webkit_engine_module.hpp).
#include <cstdio>
#include <cstdlib>

#include "shell/app_core.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_executable.hpp"
#include "shell/gtk/app/command_line.hpp"
#include "shell/gtk/app/single_instance.hpp"
#include "shell/gtk/core/renderer.hpp"
#include "shell/linux/engine_choice.hpp"
#include "shell/linux/unstartable_engine.hpp"
#include "shell/linux/webkit_engine_module.hpp"

namespace velomir::shell::detail {

namespace {

std::optional<std::string> variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The GTK backend's GApplication path, GIO only: both engines take it.
chromium::InstancePath gapplication_path() {
  chromium::InstancePath path;
  path.flags = gtk::kCommandLineFlags;
  path.claim = [](GApplication* app, const std::string& identifier, const std::string& product_name) {
    return gtk::claim_primary_instance(app, identifier, product_name);
  };
  path.take_command_lines = [](GApplication* app, AppCore& core) { gtk::take_command_lines(app, core); };
  path.hand_over_arguments = [](GApplication* app, AppCore& core) { return gtk::hand_over_arguments(app, core); };
  return path;
}

}  // namespace

std::shared_ptr<AppCore> make_app_core() {
  Result<linux_engine::EngineChoice> choice = linux_engine::choose_engine(
      variable(linux_engine::kEngineVariable), chromium::find_chromium_from_environment());
  if (!choice) return linux_engine::make_unstartable_engine(choice.error().message);
  if (!choice->reason.empty()) std::fprintf(stderr, "%s\n", choice->reason.c_str());
  if (choice->engine == linux_engine::Engine::kWebKit) {
    // GTK's renderer is chosen through the environment, so before the WebKitGTK stack
    // loads and starts threads of its own; that stack is loaded only now, so a start on
    // Chromium never maps it.
    gtk::choose_renderer();
    Result<std::shared_ptr<AppCore>> webkit = linux_engine::load_webkit_engine();
    if (!webkit) return linux_engine::make_unstartable_engine(webkit.error().message);
    return std::move(webkit).value();
  }
  return chromium::make_chromium_app(
      {choice->chromium, gapplication_path(), variable("VELOMIR_DEVTOOLS").value_or("") == "1"});
}

}  // namespace velomir::shell::detail
