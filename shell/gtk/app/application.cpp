// Builder, App and AppHandle of the GTK backend: GtkApplication owns the main loop.
#include <glib-unix.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/acl/registry.hpp"
#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/app/command_line.hpp"
#include "shell/gtk/window/close_request.hpp"
#include "shell/gtk/downloads/downloads.hpp"
#include "shell/gtk/desktop/front_window.hpp"
#include "shell/gtk/schemes/schemes.hpp"
#include "shell/gtk/guard/top_frame_channel.hpp"
#include "shell/gtk/app/single_instance.hpp"
#include "shell/gtk/app/spell_checking.hpp"
#include "shell/gtk/core/webkit_window.hpp"

namespace velomir::shell::gtk {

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
  auto* core = static_cast<gtk::WebkitApp*>(data);
  if (core->setup_called) {
    // A later activation comes from a second launch: the running window comes to the
    // front, its app windows with it.
    bring_to_front(app, "");
    return;
  }
  Result<void> result = core->run_setup();
  if (!result) {
    std::fprintf(stderr, "error while running %s: %s\n",
                 core->context.config.product_name.c_str(), result.error().message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
}

// Logging out, `kill` and Ctrl+C end the app as closing its windows does: each window
// saves what it keeps on closing, and the main loop ends when the last one has gone. No
// page is asked: the session is ending, or the user ended the app from a terminal.
gboolean on_stop_signal(gpointer data) {
  auto* core = static_cast<WebkitApp*>(data);
  close_every_window_unasked(*core);
  // Without a window (the setup hook not run yet, or a window that stayed) the loop
  // would keep going: end it.
  g_application_quit(G_APPLICATION(core->gtk_app));
  return G_SOURCE_CONTINUE;
}

void end_on_stop_signals(WebkitApp& app) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_stop_signal, &app);
}

}  // namespace

Result<bool> WebkitApp::start_engine() {
  start_connecting_to_session_bus();
  // Hand GTK no arguments: they are addresses for the open handler, not GTK options.
  if (!gtk_init_check()) return fail("failed to initialize GTK: cannot open display");

  // The program name becomes the X11 WM_CLASS: the identifier, like the application id
  // and the desktop entry's name, so docks group the window under its entry.
  g_set_prgname(context.config.identifier.c_str());
  g_set_application_name(context.config.product_name.c_str());

  // Unique on the session bus: a second launch hands over to the first (its window to
  // the front, its arguments to the open handler) before it opens the profile or
  // builds anything of its own.
  gtk_app = gtk_application_new(context.config.identifier.c_str(), kCommandLineFlags);
  std::string lock = instance_lock_path(context.config.identifier);
  Instance instance = claim_instance(G_APPLICATION(gtk_app), lock);
  if (instance == Instance::lock_not_ours) {
    std::fprintf(stderr,
                 "%s is not started again: %s is not a file of yours (a link, a folder or another "
                 "user's file), so another instance is assumed to run; remove it if none does\n",
                 context.config.product_name.c_str(), lock.c_str());
  }
  if (instance != Instance::primary) return false;

  network_session = make_network_session(context.config.identifier);
  watch_downloads(*this);
  web_context = webkit_web_context_new();
  enable_spell_checking(web_context);
  auto self_ref = std::static_pointer_cast<WebkitApp>(self.lock());
  register_schemes(self_ref);
  install_top_frame_channel(self_ref);
  return true;
}

void WebkitApp::engine_ready() {
  g_signal_connect(gtk_app, "activate", G_CALLBACK(on_activate), this);
  take_command_lines(*this);
}

unsigned WebkitApp::worker_threads() const { return std::max(2u, std::thread::hardware_concurrency()); }

bool WebkitApp::post(std::function<void()> work) {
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

std::shared_ptr<WebkitWindow> WebkitApp::window_of(WebKitWebView* webview) {
  std::lock_guard lock(windows_mutex);
  for (auto& [label, window] : windows) {
    if (webkit_window(*window).webview == webview) return gtk::webkit_window(window);
  }
  return nullptr;
}

std::shared_ptr<WebkitWindow> WebkitApp::main_webkit_window() {
  std::shared_ptr<detail::WindowCore> main = main_window();
  return main && webkit_window(*main).window ? webkit_window(main) : nullptr;
}

void WebkitApp::run_loop() {
  if (secondary) {
    int status = hand_over_arguments(*this);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  ui_thread = std::this_thread::get_id();
  loop_running = true;
  end_on_stop_signals(*this);
  int status = g_application_run(G_APPLICATION(gtk_app), 0, nullptr);
  loop_running = false;
  remove_top_frame_channel(*this);
  std::fflush(stdout);
  // Worker threads may still hold handles; end the process without unwinding them.
  std::_Exit(status);
}

void WebkitApp::bring_to_front(const std::string& activation_token) {
  if (gtk_app) gtk::bring_to_front(gtk_app, activation_token);
}

}  // namespace velomir::shell::gtk
