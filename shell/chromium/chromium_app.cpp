// The Chromium backend's app: start, the loop and the way to the UI thread.
#include "shell/chromium/chromium_app.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "shell/chromium/app_closing.hpp"
#include "shell/chromium/builtin_pages.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/engine_launch.hpp"

namespace velomir::shell::chromium {

std::shared_ptr<detail::AppCore> make_chromium_app(EngineSetup setup) {
  return std::make_shared<ChromiumApp>(std::move(setup));
}

ChromiumApp::ChromiumApp(EngineSetup setup)
    : setup_of_engine(std::move(setup)), closing(std::make_unique<AppClosing>(*this)) {}

ChromiumApp::~ChromiumApp() = default;

namespace {

void on_activate(GApplication*, gpointer data) {
  auto* core = static_cast<ChromiumApp*>(data);
  if (core->setup_called) {
    // A later launch: the running window comes to the front.
    core->bring_to_front("");
    return;
  }
  Result<void> result = core->run_setup();
  if (!result) {
    std::fprintf(stderr, "error while running %s: %s\n", core->context.config.product_name.c_str(),
                 result.error().message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
}

}  // namespace

Result<bool> ChromiumApp::start_engine() {
  // Without a display Chromium would start only to print its own failure: the app ends
  // first, with the same line as on the WebKit engine.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return fail("failed to initialize Chromium: cannot open display");
  // As the GTK engine names its program: the identifier, like the application id.
  g_set_prgname(context.config.identifier.c_str());
  g_set_application_name(context.config.product_name.c_str());
  // Unique on the session bus before Chromium starts: a second launch hands over to
  // the first and never opens the profile, so Chromium never sees a second start.
  application = g_application_new(context.config.identifier.c_str(), setup_of_engine.instance.flags);
  return setup_of_engine.instance.claim(application, context.config.identifier, context.config.product_name);
}

void ChromiumApp::engine_ready() {
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), this);
  setup_of_engine.instance.take_command_lines(application, *this);
}

unsigned ChromiumApp::worker_threads() const { return std::max(2u, std::thread::hardware_concurrency()); }

bool ChromiumApp::post(std::function<void()> work) {
  if (!loop_running) return false;
  auto* heap = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

void ChromiumApp::run_loop() {
  if (secondary) {
    int status = setup_of_engine.instance.hand_over_arguments(application, *this);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  ui_thread = std::this_thread::get_id();
  loop_running = true;
  watch_stop_signals();
  // No window of GLib's own keeps the app alive: it runs until the engine has ended.
  g_application_hold(application);
  g_application_run(application, 0, nullptr);
  loop_running = false;
  std::fflush(stdout);
  std::fflush(stderr);
  // Worker threads may still hold handles; end the process without unwinding them.
  std::_Exit(exit_status);
}

std::string_view ChromiumApp::builtin_origin() const { return kBuiltinPagesOrigin; }

std::shared_ptr<ChromiumWindow> ChromiumApp::window_of_frame(const std::string& frame_id) {
  if (frame_id.empty()) return nullptr;
  for (const auto& window : all_windows()) {
    if (chromium_window(*window).target_id == frame_id) return chromium_window(window);
  }
  return nullptr;
}

std::shared_ptr<ChromiumWindow> ChromiumApp::window_without_page() {
  for (const auto& window : all_windows()) {
    ChromiumWindow& chromium = chromium_window(*window);
    if (window->rules().single_instance_role && chromium.target_id.empty() && !chromium.closed) {
      return chromium_window(window);
    }
  }
  return nullptr;
}

}  // namespace velomir::shell::chromium
