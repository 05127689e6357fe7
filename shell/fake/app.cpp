// Builder, App and AppHandle of the in-memory backend.
#include <cstdio>
#include <cstdlib>

#include "shell/acl/registry.hpp"
#include "shell/fake/app_core.hpp"
#include "shell/fake/window_core.hpp"

namespace velomir::shell {

using detail::AppCore;

namespace {
// Enough to run tasks beside each other, as on any real machine.
constexpr unsigned kWorkerThreads = 2;
}  // namespace

struct Builder::Parts {
  std::shared_ptr<AppCore> core = std::make_shared<AppCore>();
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
  core->tasks = std::make_unique<TaskPool>(kWorkerThreads);

  AppHandle handle(core);
  for (auto& plugin : core->plugins) {
    Result<void> started = plugin->initialize(handle);
    if (!started) return fail(std::string(plugin->name()) + ": " + started.error().message);
    if (auto* service = dynamic_cast<NotificationService*>(plugin.get())) core->notifications = service;
    if (auto* opener = dynamic_cast<UrlOpener*>(plugin.get())) core->opener = opener;
  }
  return App(core);
}

// The loop of a process on this backend: runs posted work as it arrives, until the last
// window closes.
void App::run() {
  Result<void> started = core_->start_loop();
  if (!started) {
    std::fprintf(stderr, "error while running %s: %s\n",
                 core_->context.config.product_name.c_str(), started.error().message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
  for (;;) {
    {
      std::unique_lock lock(core_->ui_mutex);
      core_->ui_wake.wait(lock, [this] { return !core_->ui_work.empty() || !core_->loop_running; });
      if (!core_->loop_running) break;
    }
    core_->run_ui_work();
  }
  std::fflush(stdout);
  // Worker threads may still hold handles; end the process without unwinding them.
  std::_Exit(0);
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
  std::lock_guard lock(core_->windows_mutex);
  auto found = core_->windows.find(label);
  if (found == core_->windows.end()) return std::nullopt;
  return WebviewWindow(found->second);
}

void AppHandle::spawn(std::function<void()> task) const { core_->tasks->spawn(std::move(task)); }

}  // namespace velomir::shell

namespace velomir::shell::detail {

Result<void> AppCore::start_loop() {
  {
    std::lock_guard lock(ui_mutex);
    loop_running = true;
  }
  if (setup_called || !setup) return {};  // the hook runs once
  setup_called = true;
  Result<void> set_up = setup(AppHandle(self.lock()));
  if (!set_up) return set_up;
  // The process's own arguments follow the setup hook, as on a real backend; their
  // refusals are the open handler's to report.
  for (const std::string& address : arguments) (void)open_from_outside(address);
  return {};
}

Result<void> AppCore::open_from_outside(const std::string& address) {
  if (!open) return {};
  return open(AppHandle(self.lock()), address);
}

std::size_t AppCore::run_ui_work() {
  std::size_t done = 0;
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(ui_mutex);
      if (ui_work.empty()) return done;
      work = std::move(ui_work.front());
      ui_work.pop_front();
    }
    work();
    ++done;
  }
}

void AppCore::end_loop() {
  std::lock_guard lock(ui_mutex);
  loop_running = false;
  ui_wake.notify_all();
}

bool post_to_ui(AppCore& app, std::function<void()> work) {
  std::lock_guard lock(app.ui_mutex);
  if (!app.loop_running) return false;
  app.ui_work.push_back(std::move(work));
  app.ui_wake.notify_all();
  return true;
}

}  // namespace velomir::shell::detail
