// The smallest WebKitGTK 6.0 program that shows a page: one 1180x820 GtkWindow holding
// one WebKitWebView, nothing else. The benchmarks hold VeloMir against it.
//
//   velomir-reference-window [--no-hardware-acceleration] [--ipc-echo] URL
//
// --no-hardware-acceleration sets the web view's hardware-acceleration policy to
// "never"; everything else about rendering comes from the environment (GSK_RENDERER,
// WEBKIT_DISABLE_COMPOSITING_MODE, ...), exactly as for any WebKitGTK program.
// --ipc-echo registers the bridge's scheme (velomir-ipc, secure and CORS-enabled, as the
// app does) with a handler that answers `true` at once: the floor that any custom-scheme
// bridge in WebKitGTK stands on.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kIpcScheme = "velomir-ipc";

struct Options {
  const char* url = nullptr;
  bool no_hardware_acceleration = false;
  bool ipc_echo = false;
};

void answer_at_once(WebKitURISchemeRequest* request, gpointer) {
  SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = request_headers ? soup_message_headers_get_one(request_headers, "Origin") : nullptr;
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin ? origin : "null");
  soup_message_headers_append(headers, "Access-Control-Allow-Methods", "GET, OPTIONS");
  soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Velomir-Arguments, Velomir-Bytes");

  bool preflight = g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "OPTIONS") == 0;
  static const char kTrue[] = "true";
  gsize size = preflight ? 0 : sizeof kTrue - 1;
  GInputStream* stream = g_memory_input_stream_new_from_data(kTrue, static_cast<gssize>(size), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, preflight ? 204 : 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void register_ipc_echo() {
  WebKitWebContext* context = webkit_web_context_get_default();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);
  webkit_web_context_register_uri_scheme(context, kIpcScheme, answer_at_once, nullptr, nullptr);
}

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-hardware-acceleration") == 0) {
      options.no_hardware_acceleration = true;
    } else if (std::strcmp(argv[i], "--ipc-echo") == 0) {
      options.ipc_echo = true;
    } else if (!options.url) {
      options.url = argv[i];
    } else {
      return false;
    }
  }
  return options.url != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--no-hardware-acceleration] [--ipc-echo] URL\n", argv[0]);
    return 2;
  }
  if (!gtk_init_check()) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }

  if (options.ipc_echo) register_ipc_echo();

  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "Reference");
  gtk_window_set_default_size(GTK_WINDOW(window), 1180, 820);

  WebKitSettings* settings = webkit_settings_new();
  if (options.no_hardware_acceleration) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* webview = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
  g_object_unref(settings);
  gtk_window_set_child(GTK_WINDOW(window), webview);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(webview), options.url);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
  gtk_window_present(GTK_WINDOW(window));
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
