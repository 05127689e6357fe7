#include "shell/gtk/window/page_recovery.hpp"

#include <string>

#include "shell/gtk/core/webkit_window.hpp"

namespace velomir::shell::gtk {

namespace {

bool is_web_address(const std::string& uri) {
  return g_str_has_prefix(uri.c_str(), "http:") || g_str_has_prefix(uri.c_str(), "https:");
}

// A document that names no origin of its own.
bool is_opaque_address(const std::string& uri) {
  return g_str_has_prefix(uri.c_str(), "about:") || g_str_has_prefix(uri.c_str(), "data:");
}

// The fragment never reaches the network and the engine doesn't always report it: two
// addresses are the same document's when they agree up to it.
bool same_document(const std::string& a, const std::string& b) {
  return a.substr(0, a.find('#')) == b.substr(0, b.find('#'));
}

// The engine's own refusals (an address no one serves, such as the one a refused request
// is sent to, or one it won't show) are not a server that can't be reached.
bool refused(const GError* error) {
  return error->domain == WEBKIT_POLICY_ERROR ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST);
}

// Answers whether the app took the failure (and the window now loads what it said).
bool recovered_by_app(WebkitWindow& window, PageFailure failure) {
  if (!window.rules().app_recovers_failures || !window.page_failure) return false;
  std::optional<std::string> instead = window.page_failure(failure);
  if (!instead) return false;
  webkit_web_view_load_uri(window.webview, instead->c_str());
  return true;
}

// The engine refuses a redirect of the top document to a data: or about: address by
// itself, before it asks anyone, and puts an empty document under the redirecting
// address in the page's place: a guarded window goes back to the web page it showed
// before (loaded anew: the engine has already unloaded it).
void go_back_after_refused_redirect(WebkitWindow& window) {
  if (!window.rules().guarded_by_app || !is_web_address(window.shown_before)) return;
  webkit_web_view_load_uri(window.webview, window.shown_before.c_str());
}

// Only a web page that can't be reached counts: refused targets were stopped on
// purpose, and an address that names no server (data:, say) has none to be
// unreachable. Frames' failures don't come here. Those never show the engine's error
// page; a failure that counts does, unless the app recovers it.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* failing_uri, GError* error, gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  const std::string failed = failing_uri ? failing_uri : "";
  if (error->domain == WEBKIT_POLICY_ERROR && is_opaque_address(failed)) {
    go_back_after_refused_redirect(*window);
    return TRUE;
  }
  const bool cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                         g_error_matches(error, WEBKIT_POLICY_ERROR,
                                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  if (cancelled || refused(error) || !is_web_address(failed) || !same_document(failed, window->admitted_top)) {
    return TRUE;
  }
  return recovered_by_app(*window, {PageFailure::Kind::kLoadFailed, failed});
}

// A document that names no origin of its own (about:blank, a data: address) never takes
// the place of a web page in a guarded window. The engine asks no one about such an
// address at the top (it sends no request, and its policy question doesn't say which
// frame navigates), so a frame of another site could blank the web app with one; the
// window goes back to the page it showed instead.
bool replaces_web_page_with_opaque_document(const WebkitWindow& window, const std::string& uri) {
  return window.rules().guarded_by_app && is_web_address(window.shown_top) && is_opaque_address(uri);
}

void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* committed = webkit_web_view_get_uri(webview);
  const std::string uri = committed ? committed : "";
  if (replaces_web_page_with_opaque_document(*window, uri)) {
    webkit_web_view_load_uri(webview, window->shown_top.c_str());
    return;
  }
  window->shown_before = std::move(window->shown_top);
  window->shown_top = uri;
  if (!window->page_load) return;
  if (Result<url::Url> page = url::parse(uri)) window->page_load(*page);
}

// A dead web process leaves a blank window (the engine also ends a page's process
// itself, when the page is redirected to a local file, say).
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  (void)recovered_by_app(*window, {PageFailure::Kind::kProcessEnded,
                                   is_web_address(window->shown_top) ? window->shown_top : std::string()});
}

}  // namespace

void watch_page_failures(WebkitWindow& window) {
  g_signal_connect(window.webview, "load-failed", G_CALLBACK(on_load_failed), &window);
  g_signal_connect(window.webview, "load-changed", G_CALLBACK(on_load_changed), &window);
  if (window.rules().app_recovers_failures) {
    g_signal_connect(window.webview, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &window);
  }
}

}  // namespace velomir::shell::gtk
