// Hands URLs to the desktop's default handler for their scheme (browser, mail client,
// telephony application), as GIO finds it in the user's mimeapps.list and desktop entries.
#pragma once

#include <string>

#include <gio/gio.h>

#include "base/result.hpp"

namespace velomir::shell::gtk {

// Threading: use on the user-interface thread; the end of each launch is delivered to
// that thread's thread-default GLib main context.
class UrlOpener {
 public:
  // `launch_context`, when given (a GdkAppLaunchContext of the window's display), lets the
  // handler take the focus and show startup feedback; the opener keeps a reference.
  explicit UrlOpener(GAppLaunchContext* launch_context = nullptr);
  ~UrlOpener();
  UrlOpener(const UrlOpener&) = delete;
  UrlOpener& operator=(const UrlOpener&) = delete;

  // Finds the default handler of the URL's scheme and starts it with the URL as one
  // argument; no shell is involved, so the URL's characters reach the handler untouched.
  // Errors: a text that is not an absolute URI, or a scheme with no handler. The launch
  // itself runs asynchronously, and a handler that then fails to start is not reported.
  Result<void> open_url(const std::string& url);

 private:
  GAppLaunchContext* launch_context_;
};

}  // namespace velomir::shell::gtk
