#include "shell/gtk/schemes/asset_scheme.hpp"

#include <libsoup/soup.h>

#include <optional>
#include <string>

#include "shell/assets/asset_server.hpp"
#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/gtk/schemes/scheme_response.hpp"
#include "shell/gtk/schemes/schemes.hpp"

namespace velomir::shell::gtk {

namespace {

// The path of a built-in file URI ("/" when it has none), or nothing when the URI
// names another host.
std::optional<std::string> asset_path(const char* uri) {
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr) : nullptr;
  if (!parsed) return std::nullopt;
  std::optional<std::string> path;
  if (g_strcmp0(g_uri_get_host(parsed), kAssetHost) == 0) {
    const char* raw = g_uri_get_path(parsed);
    path = std::string(raw && *raw ? raw : "/");
  }
  g_uri_unref(parsed);
  return path;
}

}  // namespace

void refuse_asset_request(WebKitURISchemeRequest* request, const char* message) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void answer_asset_request(WebKitURISchemeRequest* request, const AssetTable& assets,
                          std::string_view content_security_policy) {
  std::optional<std::string> path = asset_path(webkit_uri_scheme_request_get_uri(request));
  if (!path) {
    refuse_asset_request(request, "no such built-in file");
    return;
  }

  Result<AssetResponse> served = serve_asset(assets, *path, content_security_policy);
  if (!served) {
    refuse_asset_request(request, served.error().message.c_str());
    return;
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (served->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                served->content_security_policy->c_str());
  }
  std::string_view body(reinterpret_cast<const char*>(served->body.data()), served->body.size());
  finish_scheme_request(request, 200, body, served->content_type.c_str(), headers);
}

}  // namespace velomir::shell::gtk
