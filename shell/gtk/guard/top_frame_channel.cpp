#include "shell/gtk/guard/top_frame_channel.hpp"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/gtk/window/page_policy.hpp"
#include "shell/gtk/core/webkit_window.hpp"
#include "shell/top_frame_session.hpp"
#include "url/url.hpp"

namespace velomir::shell::gtk {


namespace {

constexpr const char* kSocketName = "top-frame";
// A web process keeps one connection, so this is far more than the app's windows
// ever need; it bounds what other local processes can make the UI process hold.
constexpr std::size_t kMaxPeers = 64;
// What one wake-up of a connection reads: a peer that sends without pause is served
// in turns with everything else of the main loop.
constexpr gsize kReadChunk = 16 * 1024;
constexpr std::size_t kSecretBytes = 32;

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

// Hex text of fresh random bytes; empty when the kernel gives none (the channel then
// admits nobody, and every top-level navigation is refused).
std::string make_secret() {
  unsigned char bytes[kSecretBytes];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

}  // namespace

struct Peer;

// The listening socket and the connections of the web processes.
struct TopFrameChannel {
  std::weak_ptr<WebkitApp> core;
  std::string secret;
  std::string folder;
  GSocketService* service = nullptr;
  std::list<std::unique_ptr<Peer>> peers;  // oldest first

  void drop(Peer* peer);
};

// One connection. Its socket never blocks: a peer that doesn't read its answers is
// dropped instead of holding up the main loop.
struct Peer {
  TopFrameChannel* channel = nullptr;
  GSocketConnection* connection = nullptr;
  GSocket* socket = nullptr;  // the connection's
  GSource* source = nullptr;
  pid_t pid = 0;
  top_frame::Session session;

  explicit Peer(std::string secret) : session(std::move(secret)) {}
  ~Peer() {
    if (source) {
      g_source_destroy(source);
      g_source_unref(source);
    }
    if (connection) {
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      g_object_unref(connection);
    }
  }
};

void TopFrameChannel::drop(Peer* peer) {
  peers.remove_if([peer](const std::unique_ptr<Peer>& held) { return held.get() == peer; });
}

namespace {

// The web view whose page asks. A page that a navigation has just moved to a new web
// process has an identifier that the web view reports only once that load commits; so
// when no web view has the asking identifier, the page is that of the one window that
// set off to the asked address lately, or of the only window there is. Otherwise an
// unknown page is refused, which fails closed.
std::shared_ptr<WebkitWindow> window_with_page(WebkitApp& core, guint64 page_id, const std::string& address) {
  std::vector<std::shared_ptr<WebkitWindow>> windows;
  for (auto& window : core.all_windows()) {
    auto shown = webkit_window(window);
    if (!shown->webview) continue;
    if (webkit_web_view_get_page_id(shown->webview) == page_id) return shown;
    windows.push_back(std::move(shown));
  }
  Result<url::Url> asked = url::parse(address);
  std::shared_ptr<WebkitWindow> setting_off;
  std::size_t windows_setting_off = 0;
  for (auto& window : windows) {
    if (asked && window->activation.started(asked->href())) {
      setting_off = window;
      ++windows_setting_off;
    }
  }
  if (windows_setting_off == 1) return setting_off;
  if (core.all_windows().size() == 1 && windows.size() == 1) return windows.front();
  return nullptr;
}

// Unknown pages and malformed questions are refused.
bool answer(WebkitApp& core, const std::optional<top_frame::Question>& question) {
  if (!question) return false;
  std::shared_ptr<WebkitWindow> window = window_with_page(core, question->page_id, question->address);
  return window && admit_top_level(*window, question->address);
}

// Reads what has come, answers each question, and says whether to keep the peer.
bool serve(Peer& peer) {
  char buffer[kReadChunk];
  GError* error = nullptr;
  gssize got = g_socket_receive_with_blocking(peer.socket, buffer, sizeof buffer, FALSE, nullptr, &error);
  if (got < 0) {
    const bool later = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
    g_error_free(error);
    return later;
  }
  if (got == 0) return false;  // the web process went away
  const bool was_admitted = peer.session.admitted();
  std::vector<std::optional<top_frame::Question>> asked;
  if (!peer.session.feed(std::string_view(buffer, static_cast<std::size_t>(got)), asked)) return false;
  // The app's own web processes wait on their answers: serve them first.
  if (!was_admitted && peer.session.admitted()) g_source_set_priority(peer.source, G_PRIORITY_HIGH);
  auto core = peer.channel->core.lock();
  if (!core) return false;
  for (const auto& question : asked) {
    const char* reply = answer(*core, question) ? "1\n" : "0\n";
    // An asker waits for each answer before it asks again, so its receive buffer always
    // has room; a full one means a peer that doesn't read, and it goes.
    gssize sent = g_socket_send_with_blocking(peer.socket, reply, 2, FALSE, nullptr, nullptr);
    if (sent != 2) return false;
  }
  return true;
}

gboolean on_readable(GSocket*, GIOCondition, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (serve(*peer)) return G_SOURCE_CONTINUE;
  peer->channel->drop(peer);
  return G_SOURCE_REMOVE;
}

// Makes room for one more connection: a web process that connects again replaces its
// earlier connection; past the bound the oldest connection that hasn't shown the
// secret goes. When every held connection is a web process's, the newcomer is refused.
bool make_room(TopFrameChannel& channel, pid_t pid) {
  for (auto& held : channel.peers) {
    if (held->pid == pid) {
      channel.drop(held.get());
      break;
    }
  }
  if (channel.peers.size() < kMaxPeers) return true;
  for (auto& held : channel.peers) {
    if (!held->session.admitted()) {
      channel.drop(held.get());
      return true;
    }
  }
  return false;
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  auto* channel = static_cast<TopFrameChannel*>(data);
  GSocket* socket = g_socket_connection_get_socket(connection);
  // Only processes of this user: the socket's folder already keeps others out, and
  // the kernel's word on the peer doesn't depend on the folder's permissions.
  GCredentials* credentials = g_socket_get_credentials(socket, nullptr);
  if (!credentials) return TRUE;  // not taken: the service closes it
  const uid_t uid = g_credentials_get_unix_user(credentials, nullptr);
  const pid_t pid = g_credentials_get_unix_pid(credentials, nullptr);
  g_object_unref(credentials);
  if (uid != getuid() || pid <= 0 || !make_room(*channel, pid)) return TRUE;

  auto peer = std::make_unique<Peer>(channel->secret);
  peer->channel = channel;
  peer->connection = G_SOCKET_CONNECTION(g_object_ref(connection));
  peer->socket = socket;
  peer->pid = pid;
  g_socket_set_blocking(socket, FALSE);
  peer->source = g_socket_create_source(socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
  g_source_set_callback(peer->source, G_SOURCE_FUNC(on_readable), peer.get(), nullptr);
  g_source_attach(peer->source, nullptr);
  channel->peers.push_back(std::move(peer));
  return TRUE;
}

}  // namespace

void install_top_frame_channel(const std::shared_ptr<WebkitApp>& core) {
  std::string extensions = extension_directory();
  if (extensions.empty()) return;

  // A folder only this user can enter, in the user's runtime folder when there is one.
  const char* runtime = g_get_user_runtime_dir();
  // g_mkdtemp_full fills in the template itself and returns it.
  GCharPtr folder(g_build_filename(runtime, "velomir-XXXXXX", nullptr));
  if (!g_mkdtemp_full(folder.get(), 0700)) return;
  auto channel = std::make_shared<TopFrameChannel>();
  channel->core = core;
  channel->secret = make_secret();
  channel->folder = folder.get();
  core->top_frame = channel;
  std::string socket_path = channel->folder + G_DIR_SEPARATOR_S + kSocketName;

  GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(socket_path.c_str()));
  GObjectPtr<GSocketService> service(g_socket_service_new());
  bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), address.get(),
                                                 G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT,
                                                 nullptr, nullptr, nullptr);
  if (!listening) {
    remove_top_frame_channel(*core);
    return;
  }
  g_signal_connect(service.get(), "incoming", G_CALLBACK(on_incoming), channel.get());
  g_socket_service_start(service.get());
  channel->service = service.release();  // the channel's until remove_top_frame_channel

  // The web processes run in a sandbox that shows only system folders: the extension's
  // folder (when it is not one of those) and the socket's folder are added, read-only;
  // a socket can be connected to through a read-only mount.
  WebKitWebContext* context = core->web_context;
  if (!g_str_has_prefix(extensions.c_str(), "/usr/")) {
    webkit_web_context_add_path_to_sandbox(context, extensions.c_str(), TRUE);
  }
  webkit_web_context_add_path_to_sandbox(context, channel->folder.c_str(), TRUE);
  webkit_web_context_set_web_process_extensions_directory(context, extensions.c_str());
  // The secret reaches only the web processes the engine starts for this context:
  // with it, a connection shows that it comes from one of them.
  webkit_web_context_set_web_process_extensions_initialization_user_data(
      context, g_variant_new("(ss)", socket_path.c_str(), channel->secret.c_str()));
}

void remove_top_frame_channel(WebkitApp& core) {
  std::shared_ptr<TopFrameChannel> channel = std::move(core.top_frame);
  if (!channel) return;
  if (channel->service) {
    g_socket_service_stop(channel->service);
    g_socket_listener_close(G_SOCKET_LISTENER(channel->service));
  }
  channel->peers.clear();
  std::string socket_path = channel->folder + G_DIR_SEPARATOR_S + kSocketName;
  g_unlink(socket_path.c_str());
  g_rmdir(channel->folder.c_str());
}

}  // namespace velomir::shell::gtk
