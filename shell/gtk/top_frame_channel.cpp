#include "shell/gtk/top_frame_channel.hpp"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <string>

#include "shell/gtk/app_core.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/window_core.hpp"

namespace velomir::shell::gtk {

using detail::AppCore;
using detail::WindowCore;

namespace {

constexpr const char* kSocketName = "top-frame";
constexpr gsize kMaxQuestion = 64 * 1024;

// Where the extension is, relative to the executable: installed, the executable is in
// bin/ and the extension in lib/velomir/web-extensions/; the build tree keeps the same
// layout beside the executable's folder. Nothing is searched for, so no other folder
// can slip an extension of its own into our web processes.
std::string extension_directory() {
  GCharPtr executable(g_file_read_link("/proc/self/exe", nullptr));
  if (!executable) return {};
  GCharPtr folder(g_path_get_dirname(executable.get()));
  GCharPtr joined(g_build_filename(folder.get(), VELOMIR_WEB_EXTENSIONS_RELATIVE_DIR, nullptr));
  char* resolved = realpath(joined.get(), nullptr);
  std::string result = resolved && g_file_test(resolved, G_FILE_TEST_IS_DIR) ? resolved : "";
  std::free(resolved);
  return result;
}

struct Connection {
  std::weak_ptr<AppCore> core;
  GSocketConnection* socket = nullptr;
  GDataInputStream* input = nullptr;

  ~Connection() {
    g_clear_object(&input);
    g_clear_object(&socket);
  }
};

// The web view whose page asks. A page that a navigation has just moved to a new web
// process has an identifier that the web view reports only once that load commits; so
// when no web view has the asking identifier and there is exactly one window, the
// page is that window's (this app's case). With several windows an unknown page is
// refused, which fails closed.
std::shared_ptr<WindowCore> window_with_page(AppCore& core, guint64 page_id) {
  std::lock_guard lock(core.windows_mutex);
  for (auto& [label, window] : core.windows) {
    if (window->webview && webkit_web_view_get_page_id(window->webview) == page_id) return window;
  }
  if (core.windows.size() == 1 && core.windows.begin()->second->webview) return core.windows.begin()->second;
  return nullptr;
}

// "<page id> <url>": the answer is "1" when the window's handler admits the address.
// Unknown pages and malformed questions are refused.
bool answer(AppCore& core, const std::string& question) {
  std::size_t space = question.find(' ');
  if (space == std::string::npos) return false;
  guint64 page_id = g_ascii_strtoull(question.c_str(), nullptr, 10);
  std::shared_ptr<WindowCore> window = window_with_page(core, page_id);
  return window && detail::admit_top_level(*window, question.substr(space + 1));
}

void read_next(std::shared_ptr<Connection> connection);

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
  std::shared_ptr<Connection> connection(std::move(*static_cast<std::shared_ptr<Connection>*>(data)));
  delete static_cast<std::shared_ptr<Connection>*>(data);
  gsize length = 0;
  GCharPtr line(g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, nullptr));
  auto core = connection->core.lock();
  if (!line || !core || length > kMaxQuestion) {
    return;  // the web process went away (or misbehaves): drop the connection
  }
  bool admitted = answer(*core, std::string(line.get(), length));
  GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection->socket));
  // Two bytes to a local socket that the asker is waiting on: it doesn't block.
  if (!g_output_stream_write_all(output, admitted ? "1\n" : "0\n", 2, nullptr, nullptr, nullptr)) return;
  read_next(std::move(connection));
}

void read_next(std::shared_ptr<Connection> connection) {
  GDataInputStream* input = connection->input;
  g_data_input_stream_read_line_async(input, G_PRIORITY_HIGH, nullptr, on_line,
                                      new std::shared_ptr<Connection>(std::move(connection)));
}

gboolean on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  auto connection = std::make_shared<Connection>();
  connection->core = core->self;
  connection->socket = G_SOCKET_CONNECTION(g_object_ref(socket));
  connection->input = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket)));
  g_data_input_stream_set_newline_type(connection->input, G_DATA_STREAM_NEWLINE_TYPE_LF);
  read_next(std::move(connection));
  return TRUE;
}

}  // namespace

void install_top_frame_channel(const std::shared_ptr<AppCore>& core) {
  std::string extensions = extension_directory();
  if (extensions.empty()) return;

  // A folder only this user can enter, in the user's runtime folder when there is one.
  const char* runtime = g_get_user_runtime_dir();
  // g_mkdtemp_full fills in the template itself and returns it.
  GCharPtr folder(g_build_filename(runtime, "velomir-XXXXXX", nullptr));
  if (!g_mkdtemp_full(folder.get(), 0700)) return;
  std::string socket_path = std::string(folder.get()) + G_DIR_SEPARATOR_S + kSocketName;

  GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(socket_path.c_str()));
  GObjectPtr<GSocketService> service(g_socket_service_new());
  bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), address.get(),
                                                 G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT,
                                                 nullptr, nullptr, nullptr);
  core->top_frame_folder = socket_path.substr(0, socket_path.rfind(G_DIR_SEPARATOR));
  if (!listening) {
    remove_top_frame_channel(*core);
    return;
  }
  g_signal_connect(service.get(), "incoming", G_CALLBACK(on_incoming), core.get());
  g_socket_service_start(service.get());
  core->top_frame_service = service.release();  // the app's until remove_top_frame_channel

  // The web processes run in a sandbox that shows only system folders: the extension's
  // folder (when it is not one of those) and the socket's folder are added, read-only;
  // a socket can be connected to through a read-only mount.
  WebKitWebContext* context = core->web_context;
  if (!g_str_has_prefix(extensions.c_str(), "/usr/")) {
    webkit_web_context_add_path_to_sandbox(context, extensions.c_str(), TRUE);
  }
  webkit_web_context_add_path_to_sandbox(context, core->top_frame_folder.c_str(), TRUE);
  webkit_web_context_set_web_process_extensions_directory(context, extensions.c_str());
  webkit_web_context_set_web_process_extensions_initialization_user_data(
      context, g_variant_new("(s)", socket_path.c_str()));
}

void remove_top_frame_channel(AppCore& core) {
  if (core.top_frame_service) {
    g_socket_service_stop(core.top_frame_service);
    g_socket_listener_close(G_SOCKET_LISTENER(core.top_frame_service));
  }
  if (core.top_frame_folder.empty()) return;
  std::string socket_path = core.top_frame_folder + G_DIR_SEPARATOR_S + kSocketName;
  g_unlink(socket_path.c_str());
  g_rmdir(core.top_frame_folder.c_str());
}

}  // namespace velomir::shell::gtk
