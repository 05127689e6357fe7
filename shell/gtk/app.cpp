// Builder, App and AppHandle of the GTK backend: GtkApplication owns the main loop.
#include <glib-unix.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/acl/registry.hpp"
#include "shell/gtk/app_core.hpp"
#include "shell/gtk/command_line.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/front_window.hpp"
#include "shell/gtk/renderer.hpp"
#include "shell/gtk/schemes.hpp"
#include "shell/gtk/top_frame_channel.hpp"
#include "shell/gtk/single_instance.hpp"
#include "shell/gtk/window_core.hpp"

namespace velomir::shell {

using detail::AppCore;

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

namespace {

std::string xdg_folder(const char* base, const std::string& identifier) {
  return std::string(base) + G_DIR_SEPARATOR_S + identifier;
}

// One network session for the app: data and cache under folders named after the
// identifier, cookies kept on disk so users stay signed in across restarts.
WebKitNetworkSession* make_network_session(const std::string& identifier) {
  std::string data = xdg_folder(g_get_user_data_dir(), identifier);
  std::string cache = xdg_folder(g_get_user_cache_dir(), identifier);
  WebKitNetworkSession* session = webkit_network_session_new(data.c_str(), cache.c_str());
  std::string cookies = data + G_DIR_SEPARATOR_S "cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session),
                                               cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return session;
}

// Connecting to the session bus (socket, authentication, Hello) takes milliseconds that
// GTK's own start-up can cover. GLib connects on a worker thread; the single-instance
// claim then finds the shared connection made, or waits for it to be.
void start_connecting_to_session_bus() {
  g_bus_get(G_BUS_TYPE_SESSION, nullptr,
            [](GObject*, GAsyncResult* result, gpointer) {
              if (GDBusConnection* bus = g_bus_get_finish(result, nullptr)) g_object_unref(bus);
            },
            nullptr);
}

void on_activate(GtkApplication* app, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  if (core->setup_called) {
    // A later activation comes from a second launch: the running window comes to the
    // front, its app windows with it.
    gtk::bring_to_front(app, "");
    return;
  }
  if (!core->setup) return;  // the hook runs once
  core->setup_called = true;
  Result<void> result = core->setup(AppHandle(core->self.lock()));
  if (!result) {
    std::fprintf(stderr, "error while running %s: %s\n",
                 core->context.config.product_name.c_str(), result.error().message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
}

// Logging out, `kill` and Ctrl+C end the app as closing its windows does: each window
// saves what it keeps on closing, and the main loop ends when the last one has gone.
gboolean on_stop_signal(gpointer data) {
  auto* app = static_cast<GtkApplication*>(data);
  // Held, because closing "main" closes the windows it opened: a closed window is
  // left alone.
  GList* windows = g_list_copy_deep(gtk_application_get_windows(app), [](gconstpointer window, gpointer) {
    return static_cast<gpointer>(g_object_ref(G_OBJECT(window)));
  }, nullptr);
  for (GList* window = windows; window; window = window->next) gtk_window_close(GTK_WINDOW(window->data));
  g_list_free_full(windows, g_object_unref);
  // Without a window (the setup hook not run yet, or a window that stayed) the loop
  // would keep going: end it.
  g_application_quit(G_APPLICATION(app));
  return G_SOURCE_CONTINUE;
}

void end_on_stop_signals(GtkApplication* app) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_stop_signal, app);
}

}  // namespace

Result<App> Builder::build(Context context) {
  auto core = parts_->core;
  core->context = std::move(context);
  core->self = core;

  start_connecting_to_session_bus();
  // Hand GTK no arguments: they are addresses for the open handler, not GTK options.
  gtk::choose_renderer();
  if (!gtk_init_check()) return fail("failed to initialize GTK: cannot open display");

  // The program name becomes the X11 WM_CLASS: the identifier, like the application id
  // and the desktop entry's name, so docks group the window under its entry.
  g_set_prgname(core->context.config.identifier.c_str());
  g_set_application_name(core->context.config.product_name.c_str());

  // Unique on the session bus: a second launch hands over to the first (its window to
  // the front, its arguments to the open handler) before it opens the profile or
  // builds anything of its own.
  core->gtk_app = gtk_application_new(core->context.config.identifier.c_str(), gtk::kCommandLineFlags);
  std::string lock = gtk::instance_lock_path(core->context.config.identifier);
  gtk::Instance instance = gtk::claim_instance(G_APPLICATION(core->gtk_app), lock);
  if (instance == gtk::Instance::lock_not_ours) {
    std::fprintf(stderr,
                 "%s is not started again: %s is not a file of yours (a link, a folder or another "
                 "user's file), so another instance is assumed to run; remove it if none does\n",
                 core->context.config.product_name.c_str(), lock.c_str());
  }
  if (instance != gtk::Instance::primary) {
    core->secondary = true;
    return App(core);
  }
  core->tasks = std::make_unique<TaskPool>(std::max(2u, std::thread::hardware_concurrency()));
  core->network_session = make_network_session(core->context.config.identifier);
  detail::watch_downloads(*core);
  core->web_context = webkit_web_context_new();
  gtk::register_schemes(core);
  gtk::install_top_frame_channel(core);

  AppHandle handle(core);
  for (auto& plugin : core->plugins) {
    Result<void> started = plugin->initialize(handle);
    if (!started) return fail(std::string(plugin->name()) + ": " + started.error().message);
    if (auto* service = dynamic_cast<NotificationService*>(plugin.get())) core->notifications = service;
    if (auto* opener = dynamic_cast<UrlOpener*>(plugin.get())) core->opener = opener;
  }
  g_signal_connect(core->gtk_app, "activate", G_CALLBACK(on_activate), core.get());
  gtk::take_command_lines(*core);
  return App(core);
}

void App::run() {
  if (core_->secondary) {
    int status = gtk::hand_over_arguments(*core_);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  core_->ui_thread = std::this_thread::get_id();
  core_->loop_running = true;
  end_on_stop_signals(core_->gtk_app);
  int status = g_application_run(G_APPLICATION(core_->gtk_app), 0, nullptr);
  core_->loop_running = false;
  gtk::remove_top_frame_channel(*core_);
  std::fflush(stdout);
  // Worker threads may still hold handles; end the process without unwinding them.
  std::_Exit(status);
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

std::string AppCore::page_scripts() const {
  std::string scripts;
  for (const auto& plugin : plugins) {
    std::string script = plugin->page_script();
    if (!script.empty()) scripts += script + "\n";
  }
  return scripts;
}

bool post_to_ui(AppCore& app, std::function<void()> work) {
  if (!app.loop_running) return false;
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

}  // namespace velomir::shell::detail
