#include "shell/gtk/desktop/url_opener.hpp"

#include "shell/gtk/core/glib_ptr.hpp"

#include <memory>

namespace velomir::shell::gtk {

namespace {

struct LaunchRequest {
  std::string url;
  GList uris{};
};

void on_launched(GObject* source, GAsyncResult* result, gpointer user_data) {
  std::unique_ptr<LaunchRequest> request(static_cast<LaunchRequest*>(user_data));
  // A handler that could not be started is a failure after the fact; the one who asked
  // has moved on, and the navigation it came from has already been refused.
  g_app_info_launch_uris_finish(G_APP_INFO(source), result, nullptr);
}

}  // namespace

UrlOpener::UrlOpener(GAppLaunchContext* launch_context)
    : launch_context_(launch_context != nullptr ? G_APP_LAUNCH_CONTEXT(g_object_ref(launch_context)) : nullptr) {}

UrlOpener::~UrlOpener() {
  if (launch_context_ != nullptr) g_object_unref(launch_context_);
}

Result<void> UrlOpener::open_url(const std::string& url) {
  GCharPtr scheme(g_uri_parse_scheme(url.c_str()));
  if (!scheme) return fail("not an absolute URI: " + url);
  // The lookup only reads the desktop entries and mimeapps.list files (GIO keeps them in
  // memory after the first time); it does not consult GVfs, which could go to the network.
  GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme(scheme.get()));
  if (!handler) {
    return fail(ErrorCode::kNotFound,
                std::string("no default application for URI scheme \"") + scheme.get() + "\"");
  }

  // The URL is one element of the list; GIO substitutes it for %u in the entry's Exec
  // line as a single argument and spawns the program directly.
  auto* request = new LaunchRequest{url};
  request->uris.data = const_cast<char*>(request->url.c_str());
  g_app_info_launch_uris_async(handler.get(), &request->uris, launch_context_, nullptr, on_launched,
                               request);
  return {};
}

}  // namespace velomir::shell::gtk
