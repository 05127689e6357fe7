// The proxy lookup of shell.hpp through GLib's default proxy resolver: the one the web
// view's network session uses, so the app's own requests take the web view's way out.
#include <gio/gio.h>

#include <memory>

#include "shell/shell.hpp"

namespace velomir::shell {

namespace {

struct StrvFree {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};

}  // namespace

std::vector<std::string> proxies_for(const std::string& url) {
  // The resolver answers from the desktop's settings (GNOME's, or libproxy's reading of
  // them and of http_proxy, https_proxy and no_proxy); its lookup is thread-safe.
  GError* error = nullptr;
  std::unique_ptr<gchar*, StrvFree> found(
      g_proxy_resolver_lookup(g_proxy_resolver_get_default(), url.c_str(), nullptr, &error));
  // A failed lookup fails the engine's connection too: no way out to report.
  if (!found) {
    g_clear_error(&error);
    return {};
  }
  std::vector<std::string> proxies;
  for (gchar** proxy = found.get(); *proxy; ++proxy) proxies.emplace_back(*proxy);
  return proxies;
}

}  // namespace velomir::shell
