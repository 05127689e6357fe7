// The desktop's network coming back, told to the built-in pages: Chromium on Linux
// watches links and addresses itself and fires no `online` event when only the default
// route returns, where WebKitGTK follows GLib's network monitor. The start page waits
// for that event to try again at once.
#pragma once

#include <gio/gio.h>

namespace velomir::shell::chromium {

struct ChromiumApp;

// What GLib's monitor says about the network at one moment.
struct NetworkState {
  bool available = false;
  GNetworkConnectivity connectivity = G_NETWORK_CONNECTIVITY_LOCAL;
};

// True when the change from `before` to `now` is the network coming back: it became
// available, or its connectivity became full.
bool network_came_back(const NetworkState& before, const NetworkState& now);

// Watches g_network_monitor_get_default() on the main context from construction to
// destruction; each return dispatches `online` in every window whose top document is a
// built-in page, in that page's own world. The web app's pages hear it from Chromium.
class NetworkReturn {
 public:
  explicit NetworkReturn(ChromiumApp& app);
  ~NetworkReturn();
  NetworkReturn(const NetworkReturn&) = delete;
  NetworkReturn& operator=(const NetworkReturn&) = delete;

 private:
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);
  void changed(NetworkState now);
  void tell_builtin_pages();

  ChromiumApp& app_;
  GNetworkMonitor* monitor_;
  gulong handler_ = 0;
  NetworkState last_;
};

}  // namespace velomir::shell::chromium
