// Web process side of the navigation guard: every request of the window's top-level
// document (its first request, each redirect, reloads, back/forward) is put to the UI
// process before it is sent, and goes nowhere unless the UI process admits it.
//
// Why this and not the UI process's policy decision: that decision does not say which
// frame a navigation is for, and script-started loads can only be told apart there by
// their response, after the request has gone out. Here the engine calls us for every
// request before it is sent, and WebKitWebPage's "uri" is the address the top-level
// document is loading: the engine sets it when the main frame starts a load and on
// each of its redirects, never for another frame. So a request is the top document's
// when its address is that one, or when it is a redirect away from it.
//
// Why a page can't fool it: page scripts run in the web process but can't reach this
// code, the page's "uri" or the request objects; they can only start loads. A frame
// or a subresource that asks for exactly the top document's address is judged like the
// top document (it gets the same answer, so nothing is let through that the top
// document wasn't), and everything else goes out untouched, as it would without us.
// The answer comes from the UI process over a socket in a folder of this user's, where
// a connection counts only once it has shown the secret the UI process gave this
// extension when it loaded it; without an answer (no socket, a closed one, a stalled UI process) the
// request is refused, never let through.
//
// The same signal guards the script bridge: a call is a GET with its arguments in a
// header, and the engine carries a request into the UI process whole, body and headers,
// before the app can look at it. A request to the bridge with another method (which may
// carry a body of any size and kind) or with an argument header past the bridge's limit
// is stopped here, in the page's own process, and fails there as a network error.
//
// Every frame's requests come here too, each redirect with the response that led to
// it, but only once the engine has let them through: a document's redirect to a local
// file, a data: or an about: address the engine settles before, by ending the page's
// process or by showing an empty document (the window recovers from both, see
// window/page_recovery.cpp). Whatever else asks for a local file, or is redirected to
// anything but a web address, is failed here, in every frame.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <webkit/webkit-web-process-extension.h>

#include "shell/gtk/guard/web_extension/page_askers.hpp"
#include "shell/gtk/guard/web_extension/top_document_presses.hpp"
#include "shell/ipc_wire.hpp"

namespace {

constexpr int kAnswerTimeoutMs = 10000;
constexpr const char* kRefusedAddress = "velomir-refused:";

// One connection per web process, opened when the extension starts. Requests come one
// at a time on the web process's main thread, so questions and answers never interleave.
struct Channel {
  std::string path;
  // Shown first on every connection: the UI process answers only its own web
  // processes, and this is how it knows them.
  std::string secret;
  int fd = -1;
};

Channel* channel() {
  static Channel instance;  // one per process, like the extension itself
  return &instance;
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The answer is one line: "1" admits, "0" refuses; nullopt when none came.
std::optional<bool> read_answer(int fd) {
  std::string line;
  char c = 0;
  while (line.size() < 8) {
    pollfd waiting{fd, POLLIN, 0};
    int ready = poll(&waiting, 1, kAnswerTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    ssize_t n = recv(fd, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') {
      if (line == "1" || line == "0") return line == "1";
      return std::nullopt;
    }
    line += c;
  }
  return std::nullopt;
}

int connect_to(const Channel& ch) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (ch.path.size() >= sizeof address.sun_path) return -1;
  std::strcpy(address.sun_path, ch.path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      !write_all(fd, ch.secret + "\n")) {
    close(fd);
    return -1;
  }
  return fd;
}

bool ask_ui_process(guint64 page_id, const char* uri) {
  Channel* ch = channel();
  // A connection lost earlier (a stalled or garbled answer) is opened afresh.
  if (ch->fd < 0 && !ch->path.empty()) ch->fd = connect_to(*ch);
  if (ch->fd < 0) return false;
  // The engine hands us serialized URLs, which hold no spaces or line breaks; anything
  // else could split the question, so it is refused.
  if (std::strpbrk(uri, " \t\r\n")) return false;
  std::string question = std::to_string(page_id) + " " + uri + "\n";
  if (write_all(ch->fd, question)) {
    if (std::optional<bool> answer = read_answer(ch->fd)) return *answer;
  }
  // A half-finished exchange can't be resumed: later answers would be misread.
  close(ch->fd);
  ch->fd = -1;
  return false;
}

// What the engine says a request is for (the Fetch Standard's destination): "document"
// for a top-level document, "iframe", "image", "empty" and the like for everything else.
// Empty when the request carries none (addresses other than http(s)).
std::string destination_of(WebKitURIRequest* request) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri || (!g_str_has_prefix(uri, "http:") && !g_str_has_prefix(uri, "https:"))) return "";
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* destination = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  return destination ? destination : "";
}

bool is_top_document_request(WebKitWebPage* page, WebKitURIRequest* request, const char* uri,
                             WebKitURIResponse* redirected) {
  // A frame's own loads and every subresource say what they are for, whatever address
  // they ask for: even the top document's, or one it was refused.
  const std::string destination = destination_of(request);
  if (!destination.empty() && destination != "document") return false;
  const char* top = webkit_web_page_get_uri(page);
  if (!top || !*top) return false;
  if (redirected) {
    const char* from = webkit_uri_response_get_uri(redirected);
    return from && g_strcmp0(from, top) == 0;
  }
  return g_strcmp0(uri, top) == 0;
}

bool has_scheme(const char* uri, std::string_view scheme) {
  return g_ascii_strncasecmp(uri, scheme.data(), scheme.size()) == 0 && uri[scheme.size()] == ':';
}

bool is_bridge_request(const char* uri) { return has_scheme(uri, velomir::shell::ipc::kScheme); }

// What of a bridge request the engine shows only while its address is an HTTP one,
// though it keeps it for every request: the method and the headers. So the request is
// given an HTTP address just long enough to read them, then its own again.
struct BridgeRequestShape {
  bool bodiless = false;
  bool headers_within_limit = false;
};

bool header_within_limit(SoupMessageHeaders* headers, std::string_view name) {
  const char* value = headers ? soup_message_headers_get_one(headers, std::string(name).c_str()) : nullptr;
  return !value || std::strlen(value) <= velomir::shell::ipc::kMaxArgumentHeaderLength;
}

BridgeRequestShape shape_of(WebKitURIRequest* request) {
  using namespace velomir::shell::ipc;
  const std::string address = webkit_uri_request_get_uri(request);
  webkit_uri_request_set_uri(request, "http://localhost/");
  BridgeRequestShape shape;
  // Calls are GETs; a CORS preflight (OPTIONS) has no body either.
  const char* method = webkit_uri_request_get_http_method(request);
  shape.bodiless = !method || g_strcmp0(method, kMethod.data()) == 0 || g_strcmp0(method, "OPTIONS") == 0;
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  shape.headers_within_limit =
      header_within_limit(headers, kArgumentsHeader) && header_within_limit(headers, kBytesHeader);
  webkit_uri_request_set_uri(request, address.c_str());
  return shape;
}

// A call the UI process would refuse anyway, but only after the engine had copied it
// there whole: one with a body, or with arguments past the bridge's limit. Stopped here,
// the copy is made nowhere but in this process.
bool is_refused_bridge_request(WebKitURIRequest* request) {
  const BridgeRequestShape shape = shape_of(request);
  return !shape.bodiless || !shape.headers_within_limit;
}

// Requests no page of the app needs, in any frame: a local file, and a redirect to
// anything but a web address (a data: document, a built-in page, the bridge).
bool is_never_sent(const char* uri, WebKitURIResponse* redirected) {
  if (has_scheme(uri, "file")) return true;
  return redirected && !has_scheme(uri, "http") && !has_scheme(uri, "https");
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  // Cancelled: the page's fetch fails, and nothing of the request leaves this process.
  if (uri && is_bridge_request(uri) && is_refused_bridge_request(request)) return TRUE;
  // Failed as a refused top-level request is: the frame (or the page) stays as it was.
  if (uri && is_never_sent(uri, redirected)) {
    webkit_uri_request_set_uri(request, kRefusedAddress);
    return FALSE;
  }
  if (!uri || !is_top_document_request(page, request, uri, redirected)) return FALSE;
  if (!ask_ui_process(webkit_web_page_get_id(page), uri)) {
    // Not cancelled (TRUE): the engine would then commit an empty document in place of
    // the page. An address of a scheme nobody serves fails at once, without contacting
    // anyone, and a failed load leaves the page as it was.
    webkit_uri_request_set_uri(request, kRefusedAddress);
  }
  return FALSE;
}

void on_page_created(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(
    WebKitWebProcessExtension* extension, GVariant* user_data) {
  const char* socket_path = nullptr;
  const char* secret = nullptr;
  if (user_data && g_variant_is_of_type(user_data, G_VARIANT_TYPE("(ss)"))) {
    g_variant_get(user_data, "(&s&s)", &socket_path, &secret);
  }
  // Without the UI process's socket every top-level request is refused (ask_ui_process
  // answers no): the guard fails closed.
  if (socket_path) {
    channel()->path = socket_path;
    channel()->secret = secret;
    channel()->fd = connect_to(*channel());
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  velomir::shell::gtk::report_top_document_presses(extension);
  velomir::shell::gtk::report_page_askers(extension);
}
