#include "shell/acl/registry.hpp"
#include "shell/fake/app_core.hpp"
#include "shell/fake/fake_shell.hpp"
#include "shell/fake/plugins.hpp"

namespace velomir::shell::fake {

PendingAnswer::PendingAnswer() : state_(std::make_shared<State>()) {}

PendingAnswer::Value PendingAnswer::wait() const {
  std::unique_lock lock(state_->mutex);
  state_->settled.wait(lock, [this] { return state_->value.has_value(); });
  return *state_->value;
}

bool PendingAnswer::answered() const {
  std::lock_guard lock(state_->mutex);
  return state_->value.has_value();
}

void PendingAnswer::settle(bool resolved, Json value) const {
  std::lock_guard lock(state_->mutex);
  if (state_->value) return;
  state_->value = Value{resolved, std::move(value)};
  state_->settled.notify_all();
}

Result<RunningApp> RunningApp::start(Builder builder, Context context) {
  Result<App> app = builder.build(std::move(context));
  if (!app) return app.error();
  RunningApp running(app->handle().core());
  Result<void> started = running.core_->start_loop();
  if (!started) return started.error();
  return running;
}

RunningApp::~RunningApp() {
  if (!core_) return;
  core_->end_loop();
  // Joining the workers runs what is queued; their tasks drop their handles there.
  core_->tasks.reset();
  {
    std::lock_guard lock(core_->ui_mutex);
    core_->ui_work.clear();
  }
  // A window's navigation handler may hold a handle of the app: break that cycle.
  std::map<std::string, std::shared_ptr<Window>, std::less<>> windows;
  {
    std::lock_guard lock(core_->windows_mutex);
    windows.swap(core_->windows);
  }
  for (auto& [label, window] : windows) window->navigation = nullptr;
}

AppHandle RunningApp::handle() const { return AppHandle(core_); }

std::size_t RunningApp::run_ui_work() { return core_->run_ui_work(); }

void RunningApp::end_loop() { core_->end_loop(); }

PendingAnswer RunningApp::call(std::string_view window_label, std::string_view origin,
                               std::string command, Payload payload) {
  PendingAnswer answer;
  std::shared_ptr<Window> caller = window(window_label);
  std::string label = caller ? caller->label : std::string();

  const auto& registry = core_->context.permissions;
  Result<void> allowed = registry ? registry->check(command, label, label, std::string(origin))
                                  : Result<void>(fail("Command " + command + " not allowed by ACL"));
  if (!allowed) {
    answer.settle(false, Json(allowed.error().message));
    return answer;
  }

  Invoke call{command, std::move(payload), label,
              caller ? std::optional<WebviewWindow>(WebviewWindow(caller)) : std::nullopt,
              Responder([answer](bool ok, Json value) { answer.settle(ok, std::move(value)); })};
  bool handled = core_->command_handler && core_->command_handler(handle(), call);
  if (!handled) call.responder.reject(Json("Command " + command + " not found"));
  return answer;
}

Result<void> RunningApp::open_from_outside(const std::string& address) {
  return core_->open_from_outside(address);
}

std::shared_ptr<Window> RunningApp::window(std::string_view label) const {
  std::lock_guard lock(core_->windows_mutex);
  auto found = core_->windows.find(label);
  return found == core_->windows.end() ? nullptr : found->second;
}

namespace {

RecordingNotifications* notifications_of(detail::AppCore& core) {
  return dynamic_cast<RecordingNotifications*>(core.notifications);
}

RecordingUrlOpener* opener_of(detail::AppCore& core) {
  return dynamic_cast<RecordingUrlOpener*>(core.opener);
}

}  // namespace

std::vector<Notification> RunningApp::notifications_shown() const {
  auto* service = notifications_of(*core_);
  return service ? service->shown() : std::vector<Notification>{};
}

std::vector<std::string> RunningApp::urls_requested() const {
  auto* opener = opener_of(*core_);
  return opener ? opener->requested() : std::vector<std::string>{};
}

void RunningApp::fail_notifications(std::string message) {
  if (auto* service = notifications_of(*core_)) service->fail_with(std::move(message));
}

void RunningApp::fail_url_opener(std::string message) {
  if (auto* opener = opener_of(*core_)) opener->fail_with(std::move(message));
}

}  // namespace velomir::shell::fake
