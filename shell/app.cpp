// Builder, App, AppHandle and the window builder: the same for every backend. The
// backend's record (make_app_core) starts its engine, builds windows and runs the loop.
#include <algorithm>

#include "shell/acl/registry.hpp"
#include "shell/app_core.hpp"
#include "shell/bridge_script.hpp"
#include "shell/builtin.hpp"
#include "shell/window_core.hpp"

namespace velomir::shell {

using detail::AppCore;

struct Builder::Parts {
  std::shared_ptr<AppCore> core = detail::make_app_core();
};

Builder::Builder() : parts_(std::make_unique<Parts>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  parts_->core->plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::manage_erased(std::type_index type, std::shared_ptr<void> value) {
  parts_->core->states.emplace(type, std::move(value));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  parts_->core->command_handler = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  parts_->core->setup = std::move(hook);
  return *this;
}

Builder& Builder::on_open(OpenHandler handler) {
  parts_->core->open = std::move(handler);
  return *this;
}

Builder& Builder::arguments(std::vector<std::string> arguments) {
  parts_->core->arguments = std::move(arguments);
  return *this;
}

Result<App> Builder::build(Context context) {
  auto core = parts_->core;
  core->context = std::move(context);
  core->self = core;

  Result<bool> primary = core->start_engine();
  if (!primary) return primary.error();
  if (!*primary) {
    core->secondary = true;
    return App(core);
  }
  core->tasks = std::make_unique<TaskPool>(core->worker_threads());

  AppHandle handle(core);
  for (auto& plugin : core->plugins) {
    Result<void> started = plugin->initialize(handle);
    if (!started) return fail(std::string(plugin->name()) + ": " + started.error().message);
    if (auto* service = dynamic_cast<NotificationService*>(plugin.get())) core->notifications = service;
    if (auto* opener = dynamic_cast<UrlOpener*>(plugin.get())) core->opener = opener;
  }
  core->engine_ready();
  return App(core);
}

void App::run() { core_->run_loop(); }

Result<WebviewWindow> WebviewWindowBuilder::build() {
  if (core_->window_labelled(options_.label)) return fail("a window labelled " + options_.label + " already exists");
  Result<std::shared_ptr<detail::WindowCore>> built = core_->build_window(std::move(options_));
  if (!built) return built.error();
  return WebviewWindow(*built);
}

// ---- AppHandle --------------------------------------------------------------------

void* AppHandle::state_by_type(std::type_index type) const {
  auto found = core_->states.find(type);
  return found == core_->states.end() ? nullptr : found->second.get();
}

NotificationService& AppHandle::notifications() const { return *core_->notifications; }
UrlOpener& AppHandle::opener() const { return *core_->opener; }
const Context& AppHandle::context() const { return core_->context; }

Result<void> AppHandle::add_capability(const acl::Capability& capability) const {
  if (!core_->context.permissions) return fail("no permission registry");
  return core_->context.permissions->add_capability(capability);
}

std::optional<WebviewWindow> AppHandle::get_webview_window(std::string_view label) const {
  std::shared_ptr<detail::WindowCore> window = core_->window_labelled(label);
  if (!window) return std::nullopt;
  return WebviewWindow(window);
}

void AppHandle::spawn(std::function<void()> task) const { core_->tasks->spawn(std::move(task)); }

std::string_view AppHandle::builtin_origin() const { return core_->builtin_origin(); }

bool AppHandle::is_builtin(const url::Url& target) const { return is_builtin_origin(target, builtin_origin()); }

std::string AppHandle::builtin_address(std::string_view path) const {
  return std::string(builtin_origin()) + "/" + std::string(path);
}

std::string_view Builder::builtin_origin() const { return parts_->core->builtin_origin(); }

}  // namespace velomir::shell

namespace velomir::shell::detail {

std::string AppCore::page_scripts() const {
  std::string scripts;
  if (context.config.with_global_bridge) scripts = bridge_script() + "\n";
  for (const auto& plugin : plugins) {
    std::string script = plugin->page_script();
    if (!script.empty()) scripts += script + "\n";
  }
  return scripts;
}

Result<void> AppCore::run_setup() {
  if (setup_called || !setup) return {};
  setup_called = true;
  return setup(AppHandle(self.lock()));
}

Result<void> AppCore::open_from_outside(const std::string& address) {
  if (!open) return {};
  return open(AppHandle(self.lock()), address);
}

std::shared_ptr<WindowCore> AppCore::window_labelled(std::string_view label) {
  std::lock_guard lock(windows_mutex);
  auto found = windows.find(label);
  return found == windows.end() ? nullptr : found->second;
}

std::shared_ptr<WindowCore> AppCore::main_window() {
  std::lock_guard lock(windows_mutex);
  for (auto& [label, window] : windows) {
    if (window->rules().single_instance_role) return window;
  }
  return nullptr;
}

std::vector<std::shared_ptr<WindowCore>> AppCore::all_windows() {
  std::lock_guard lock(windows_mutex);
  std::vector<std::shared_ptr<WindowCore>> all;
  for (auto& [label, window] : windows) all.push_back(window);
  return all;
}

void AppCore::add_window(std::shared_ptr<WindowCore> window) {
  std::lock_guard lock(windows_mutex);
  std::string label = window->label;
  windows.emplace(std::move(label), std::move(window));
}

void AppCore::forget_window(const std::string& label) {
  std::shared_ptr<WindowCore> last;  // released after the lock
  std::lock_guard lock(windows_mutex);
  auto found = windows.find(label);
  if (found == windows.end()) return;
  last = std::move(found->second);
  windows.erase(found);
}

}  // namespace velomir::shell::detail
