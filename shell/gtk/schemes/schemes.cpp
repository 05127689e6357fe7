#include "shell/gtk/schemes/schemes.hpp"

#include <libsoup/soup.h>

#include <optional>
#include <string>
#include <thread>

#include "shell/acl/registry.hpp"
#include "shell/bridge.hpp"
#include "shell/builtin.hpp"
#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/schemes/asset_scheme.hpp"
#include "shell/gtk/schemes/scheme_response.hpp"
#include "shell/gtk/core/webkit_window.hpp"
#include "shell/ipc.hpp"

namespace velomir::shell::gtk {


namespace {

struct SchemeData {
  std::weak_ptr<WebkitApp> core;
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

bool shows_builtin_page(WebKitWebView* webview) {
  const char* uri = webview ? webkit_web_view_get_uri(webview) : nullptr;
  Result<url::Url> shown = url::parse(uri ? uri : "");
  return shown && is_builtin(*shown);
}

// The engine supplies the Origin header, so page script can't forge it, on every
// request a page's script makes to another origin. The request's body, if a page sent
// one anyway, is never asked for: the engine can't hand over every kind of body (it
// would have to resolve blob parts in this process, where none exist), and the bridge
// never sends one.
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
  WebKitWebView* webview = webkit_uri_scheme_request_get_web_view(request);
  const std::string host = host_of(webkit_uri_scheme_request_get_uri(request)).value_or("");
  const char* path = webkit_uri_scheme_request_get_path(request);
  const detail::BridgeRequest call{method, host, path ? path : "",
                                   {optional_header(request, ipc::kArgumentsHeader),
                                    optional_header(request, ipc::kBytesHeader)}};
  const detail::BridgeCaller caller{origin, core->window_of(webview), shows_builtin_page(webview)};

  // A refusal is answered at once; a command's answer may come from any thread and
  // goes back through the UI thread.
  g_object_ref(request);
  const std::thread::id here = std::this_thread::get_id();
  std::weak_ptr<WebkitApp> weak = core;
  detail::take_bridge_request(core, call, caller, [weak, request, origin, here](bool ok, Json value) {
    auto deliver = [request, origin, ok, value = std::move(value)] {
      answer(request, origin, ok, value);
      g_object_unref(request);
    };
    if (std::this_thread::get_id() == here) return deliver();
    auto app = weak.lock();
    // Once the loop has ended nobody is left to read the answer.
    if (app) (void)detail::post_to_ui(*app, std::move(deliver));
  });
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

void register_schemes(const std::shared_ptr<WebkitApp>& core) {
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
