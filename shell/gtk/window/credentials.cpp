/*
 * Answers the web view's "authenticate" signal by comparing three origins as text: the asker's,
 * that of `admitted_top` and that of the view's current address.
 */
#include "shell/gtk/window/credentials.hpp"

#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/gtk/core/webkit_window.hpp"

namespace velomir::shell::gtk {

namespace {

// Empty for an address that doesn't parse or has an opaque origin; two such would compare equal,
// so the caller rules out empty first.
std::string origin_of(const std::string& uri) {
  Result<url::Url> parsed = url::parse(uri);
  if (!parsed) return {};
  url::Origin origin = parsed->origin();
  return origin.is_opaque() ? std::string() : origin.serialize();
}

gboolean on_authenticate(WebKitWebView* webview, WebKitAuthenticationRequest* request, gpointer data) {
  if (webkit_authentication_request_is_for_proxy(request)) return FALSE;
  auto* window = static_cast<WebkitWindow*>(data);
  WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
  GCharPtr asking(origin ? webkit_security_origin_to_string(origin) : nullptr);
  const char* current = webkit_web_view_get_uri(webview);
  const std::string admitted = origin_of(window->admitted_top);
  bool honoured = asking && !admitted.empty() && admitted == asking.get() &&
                  origin_of(current ? current : "") == admitted;
  if (origin) webkit_security_origin_unref(origin);
  if (honoured) return FALSE;  // the engine's own dialog
  // Answered without credentials, as when a user dismisses the dialog: the request
  // ends with the server's own 401 answer.
  webkit_authentication_request_authenticate(request, nullptr);
  return TRUE;
}

}  // namespace

// The handler keeps a plain pointer and reads `admitted_top` afresh at each request, so `window`
// must outlive the signal.
void guard_credentials(WebkitWindow& window) {
  g_signal_connect(window.webview, "authenticate", G_CALLBACK(on_authenticate), &window);
}

}  // namespace velomir::shell::gtk
