#include "shell/acl/registry.hpp"
#include "shell/bridge.hpp"
#include "shell/builtin.hpp"
#include "shell/ipc.hpp"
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
  RunningApp running(std::static_pointer_cast<FakeApp>(app->handle().core()));
  Result<void> started = running.core_->start_loop();
  if (!started) return started.error();
  return running;
}

RunningApp::~RunningApp() {
  if (!core_) return;
  core_->end_loop();
  // Joining the workers runs what is queued; their tasks drop their handles there.
  core_->tasks.reset();
  core_->drop_ui_work();
  // A window's navigation handler may hold a handle of the app: break that cycle.
  std::vector<std::shared_ptr<detail::WindowCore>> windows = core_->all_windows();
  for (const auto& window : windows) {
    window->navigation = nullptr;
    window->page_load = nullptr;
    window->page_failure = nullptr;
    window->permission_pages = nullptr;
    core_->forget_window(window->label);
  }
}

AppHandle RunningApp::handle() const { return AppHandle(core_); }

std::size_t RunningApp::run_ui_work() { return core_->run_ui_work(); }

void RunningApp::end_loop() { core_->end_loop(); }

PendingAnswer RunningApp::call(std::string_view window_label, std::string_view origin, std::string command,
                               Payload payload) {
  PendingAnswer answer;
  std::shared_ptr<Window> caller = window(window_label);
  // The arguments travel as the bridge script sends them, so the shell's road decodes
  // them as it does a page's.
  std::string header = std::holds_alternative<Json>(payload)
                           ? ipc::encode_component(std::get<Json>(payload).dump())
                           : ipc::encode_component(std::string(std::get<Bytes>(payload).begin(),
                                                               std::get<Bytes>(payload).end()));
  ipc::ArgumentHeaders arguments;
  if (std::holds_alternative<Json>(payload)) {
    arguments.json = header;
  } else {
    arguments.bytes = header;
  }
  const std::string path = "/" + ipc::encode_component(command);
  // This backend's pages have no frames: a call comes from the top document, whose
  // origin is the one given.
  detail::BridgeCaller who{std::string(origin), caller, origin == kBuiltinOrigin};
  detail::take_bridge_request(core_, {ipc::kMethod, ipc::kHost, path, arguments}, who,
                              [answer](bool ok, Json value) { answer.settle(ok, std::move(value)); });
  return answer;
}

Result<void> RunningApp::open_from_outside(const std::string& address) {
  return core_->open_from_outside(address);
}

std::shared_ptr<Window> RunningApp::open_app_window(std::string_view opener, std::string label) {
  std::shared_ptr<Window> from = window(opener);
  if (!from || window(label)) return nullptr;
  auto opened = std::make_shared<Window>();
  opened->app = core_;
  opened->label = std::move(label);
  opened->kind = WindowKind::kApp;
  opened->permission_pages = from->permission_pages;
  core_->add_window(opened);
  opened->load("about:blank");
  return opened;
}

std::shared_ptr<Window> RunningApp::window(std::string_view label) const {
  return std::static_pointer_cast<Window>(core_->window_labelled(label));
}

namespace {

RecordingNotifications* notifications_of(FakeApp& core) {
  return dynamic_cast<RecordingNotifications*>(core.notifications);
}

RecordingUrlOpener* opener_of(FakeApp& core) {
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
