#include "shell/gtk/schemes.hpp"

#include <libsoup/soup.h>

#include <string>

#include "shell/acl/registry.hpp"
#include "shell/gtk/app_core.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/window_core.hpp"
#include "shell/ipc.hpp"

namespace velomir::shell::gtk {

using detail::AppCore;
using detail::WindowCore;

namespace {

struct SchemeData {
  std::weak_ptr<AppCore> core;
};

void finish(WebKitURISchemeRequest* request, int status, std::string body,
            const char* content_type, SoupMessageHeaders* headers) {
  gsize size = body.size();
  GBytes* bytes = g_bytes_new(body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  if (headers) webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::string header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!headers) return {};
  const char* value = soup_message_headers_get_one(headers, name);
  return value ? value : "";
}

std::string read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::string body;
  if (!stream) return body;
  char buffer[16384];
  for (;;) {
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    body.append(buffer, static_cast<std::size_t>(n));
  }
  g_object_unref(stream);
  return body;
}

SoupMessageHeaders* cors_headers(const std::string& origin) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Echo the caller's origin: the answer is meant for exactly the page that asked.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin",
                              origin.empty() ? "null" : origin.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
  soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type");
  soup_message_headers_append(headers, "Vary", "Origin");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  return headers;
}

std::shared_ptr<WindowCore> window_of(AppCore& core, WebKitWebView* webview) {
  std::lock_guard lock(core.windows_mutex);
  for (auto& [label, window] : core.windows) {
    if (window->webview == webview) return window;
  }
  return nullptr;
}

void answer(WebKitURISchemeRequest* request, const std::string& origin, bool ok,
            const Json& value) {
  ipc::Answer encoded = ipc::encode_answer(ok, value);
  finish(request, encoded.status, std::move(encoded.body), "application/json",
         cors_headers(origin));
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  auto core = static_cast<SchemeData*>(data)->core.lock();
  std::string origin = header(request, "Origin");
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!core || !method) {
    answer(request, origin, false, Json("the application is not running"));
    return;
  }
  if (g_strcmp0(method, "OPTIONS") == 0) {
    finish(request, 204, {}, "text/plain", cors_headers(origin));
    return;
  }
  if (g_strcmp0(method, "POST") != 0) {
    answer(request, origin, false, Json("the script bridge takes POST requests only"));
    return;
  }

  Result<ipc::Request> parsed = ipc::parse_request(webkit_uri_scheme_request_get_path(request),
                                                   header(request, "Content-Type"),
                                                   read_body(request));
  if (!parsed) {
    answer(request, origin, false, Json(parsed.error().message));
    return;
  }

  std::shared_ptr<WindowCore> window = window_of(*core, webkit_uri_scheme_request_get_web_view(request));
  std::string window_label = window ? window->label : std::string();
  std::string webview_label = window_label;

  // The origin comes from the engine's Origin header, never from the page's payload.
  const auto& registry = core->context.permissions;
  Result<void> allowed = registry ? registry->check(parsed->command, window_label, webview_label, origin)
                                  : Result<void>(fail("Command " + parsed->command + " not allowed by ACL"));
  if (!allowed) {
    answer(request, origin, false, Json(allowed.error().message));
    return;
  }

  g_object_ref(request);
  std::weak_ptr<AppCore> weak = core;
  Responder responder([weak, request, origin](bool ok, Json value) {
    auto app = weak.lock();
    auto deliver = [request, origin, ok, value = std::move(value)] {
      answer(request, origin, ok, value);
      g_object_unref(request);
    };
    if (!app || !detail::post_to_ui(*app, std::move(deliver))) {
      // The loop has ended: nobody is left to read the answer.
    }
  });

  Invoke call{parsed->command, std::move(parsed->payload), webview_label,
              window ? std::optional<WebviewWindow>(WebviewWindow(window)) : std::nullopt,
              std::move(responder)};
  std::string command = call.command;
  bool handled = core->command_handler && core->command_handler(AppHandle(core), call);
  if (!handled) call.responder.reject(Json("Command " + command + " not found"));
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  auto core = static_cast<SchemeData*>(data)->core.lock();
  if (!core || !core->context.assets) {
    refuse_asset_request(request, "no such built-in file");
    return;
  }
  answer_asset_request(request, *core->context.assets, core->context.config.content_security_policy);
}

}  // namespace

void register_schemes(const std::shared_ptr<AppCore>& core) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(core->web_context);
  // Both schemes count as secure, so https pages may call the bridge without a
  // mixed-content block, and the IPC scheme takes cross-origin fetches.
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(ipc::kScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(ipc::kScheme).c_str());

  webkit_web_context_register_uri_scheme(core->web_context, kAssetScheme, on_asset_request,
                                         new SchemeData{core}, [](gpointer data) {
                                           delete static_cast<SchemeData*>(data);
                                         });
  webkit_web_context_register_uri_scheme(core->web_context, std::string(ipc::kScheme).c_str(),
                                         on_ipc_request, new SchemeData{core}, [](gpointer data) {
                                           delete static_cast<SchemeData*>(data);
                                         });
}

}  // namespace velomir::shell::gtk
