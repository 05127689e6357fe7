#include "shell/gtk/schemes.hpp"

#include <libsoup/soup.h>

#include <optional>
#include <string>

#include "shell/acl/registry.hpp"
#include "shell/command_errors.hpp"
#include "shell/gtk/app_core.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/scheme_response.hpp"
#include "shell/gtk/window_core.hpp"
#include "shell/ipc.hpp"

namespace velomir::shell::gtk {

using detail::AppCore;
using detail::WindowCore;

namespace {

struct SchemeData {
  std::weak_ptr<AppCore> core;
};

void finish(WebKitURISchemeRequest* request, int status, std::string_view body,
            const char* content_type, SoupMessageHeaders* headers) {
  finish_scheme_request(request, static_cast<guint>(status), body, content_type, headers);
}

std::optional<std::string_view> optional_header(WebKitURISchemeRequest* request, std::string_view name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!headers) return std::nullopt;
  const char* value = soup_message_headers_get_one(headers, std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string_view(value);
}

std::string header(WebKitURISchemeRequest* request, std::string_view name) {
  return std::string(optional_header(request, name).value_or(""));
}

SoupMessageHeaders* cors_headers(const std::string& origin) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Echo the caller's origin: the answer is meant for exactly the page that asked.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin",
                              origin.empty() ? "null" : origin.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Methods", "GET, OPTIONS");
  soup_message_headers_append(
      headers, "Access-Control-Allow-Headers",
      (std::string(ipc::kArgumentsHeader) + ", " + std::string(ipc::kBytesHeader)).c_str());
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
  finish(request, encoded.status, encoded.body, "application/json",
         cors_headers(origin));
}

// The host of a request URI, or nothing when the URI has none.
std::optional<std::string> host_of(const char* uri) {
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr) : nullptr;
  if (!parsed) return std::nullopt;
  std::optional<std::string> host;
  if (const char* raw = g_uri_get_host(parsed)) host = raw;
  g_uri_unref(parsed);
  return host;
}

bool is_builtin_uri(const char* uri) {
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr) : nullptr;
  if (!parsed) return false;
  bool builtin = g_strcmp0(g_uri_get_scheme(parsed), kAssetScheme) == 0 &&
                 g_strcmp0(g_uri_get_host(parsed), kAssetHost) == 0 && g_uri_get_port(parsed) == -1;
  g_uri_unref(parsed);
  return builtin;
}

// The origin the permission registry judges, from the request's Origin header. The
// engine supplies that header, so page script can't forge it, on every request a page's
// script makes to another origin; a request without one (an image, a frame) is no call
// of a page's script. A built-in page counts as built-in only while it is the top
// document of its web view: a start page inside another site's frame is not the
// window's own start page, and gets nothing.
std::string caller_origin(const std::string& origin, WebKitWebView* webview) {
  if (origin.empty()) return "null";
  if (origin == kBuiltinOrigin && !(webview && is_builtin_uri(webkit_web_view_get_uri(webview)))) {
    return "null";
  }
  return origin;
}

// A permitted call whose body has been read: hand it to the command handler.
void dispatch(const std::shared_ptr<AppCore>& core, WebKitURISchemeRequest* request,
              const std::string& origin, std::string command, Payload payload,
              const std::shared_ptr<WindowCore>& window) {
  std::string webview_label = window ? window->label : std::string();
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

  Invoke call{std::move(command), std::move(payload), webview_label,
              window ? std::optional<WebviewWindow>(WebviewWindow(window)) : std::nullopt,
              std::move(responder)};
  std::string name = call.command;
  bool handled = core->command_handler && core->command_handler(AppHandle(core), call);
  if (!handled) call.responder.reject(Json(command_not_found(name).message));
}

// Everything about a call is decided before its arguments are decoded: that a script
// made it, the method, the host, the command, the caller and whether it may call the
// command. A refused call is
// answered at once. The request's body, if a page sent one anyway, is never asked for:
// the engine can't hand over every kind of body (it would have to resolve blob parts in
// this process, where none exist), and the bridge never sends one.
void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  auto core = static_cast<SchemeData*>(data)->core.lock();
  std::string origin = header(request, "Origin");
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!core || !method) {
    answer(request, origin, false, Json("the application is not running"));
    return;
  }
  // The preflight the engine sends ahead of a script's call (its argument header is not
  // one a page may send across origins unasked) carries no header of the call itself.
  if (g_strcmp0(method, "OPTIONS") == 0) {
    finish(request, 204, {}, "text/plain", cors_headers(origin));
    return;
  }
  const ipc::ArgumentHeaders arguments{optional_header(request, ipc::kArgumentsHeader),
                                       optional_header(request, ipc::kBytesHeader)};
  Result<void> checked = ipc::check_made_by_script(arguments);
  if (checked) checked = ipc::check_method(method);
  if (checked) checked = ipc::check_host(host_of(webkit_uri_scheme_request_get_uri(request)).value_or(""));
  if (!checked) {
    answer(request, origin, false, Json(checked.error().message));
    return;
  }
  Result<std::string> command = ipc::command_from_path(webkit_uri_scheme_request_get_path(request));
  if (!command) {
    answer(request, origin, false, Json(command.error().message));
    return;
  }

  WebKitWebView* webview = webkit_uri_scheme_request_get_web_view(request);
  std::shared_ptr<WindowCore> window = window_of(*core, webview);
  std::string window_label = window ? window->label : std::string();
  const auto& registry = core->context.permissions;
  Result<void> allowed =
      registry ? registry->check(*command, window_label, window_label, caller_origin(origin, webview))
               : Result<void>(command_not_allowed(*command));
  if (!allowed) {
    answer(request, origin, false, Json(allowed.error().message));
    return;
  }

  Result<Payload> payload = ipc::parse_arguments(arguments);
  if (!payload) {
    answer(request, origin, false, Json(payload.error().message));
    return;
  }
  dispatch(core, request, origin, std::move(*command), std::move(*payload), window);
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
  // Built-in pages belong to the window: as a local scheme, no web page can load, link
  // or frame them. The window itself still opens them (the start page, the recovery
  // after a crashed web process), since those loads come from the app, not a page.
  webkit_security_manager_register_uri_scheme_as_local(security, kAssetScheme);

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
