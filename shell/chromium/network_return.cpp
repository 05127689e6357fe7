/*
 * Turns GLib's network-changed signal into an `online` event for the windows on a built-in page.
 * Each signal reaches changed(), which compares the new state with the last one kept, and only a
 * change that network_came_back accepts goes on to tell_builtin_pages().
 */
#include "shell/chromium/network_return.hpp"

#include <string>

#include "shell/chromium/builtin_pages.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"

namespace velomir::shell::chromium {

namespace {

NetworkState state_of(GNetworkMonitor* monitor) {
  return {g_network_monitor_get_network_available(monitor) != FALSE, g_network_monitor_get_connectivity(monitor)};
}

bool shows_builtin_page(const ChromiumWindow& window) {
  // The closing slash keeps out an address whose host merely begins with the same text.
  const std::string origin_path = std::string(kBuiltinPagesOrigin) + "/";
  return window.ready && !window.closed && window.shown_top.rfind(origin_path, 0) == 0;
}

// The document may have changed since Chromium last told of it: the page's own origin
// decides once more, inside it.
std::string online_event_script() {
  return "if (location.origin === \"" + std::string(kBuiltinPagesOrigin) +
         "\") window.dispatchEvent(new Event(\"online\"));";
}

}  // namespace

// Going from limited to full connectivity counts even if the network was available all along; a
// repeated signal with full before and after doesn't.
bool network_came_back(const NetworkState& before, const NetworkState& now) {
  const bool became_available = !before.available && now.available;
  const bool became_full = before.connectivity != G_NETWORK_CONNECTIVITY_FULL &&
                           now.connectivity == G_NETWORK_CONNECTIVITY_FULL;
  return became_available || became_full;
}

// `last_` is read from `monitor_`, so the header must keep declaring `monitor_` first.
NetworkReturn::NetworkReturn(ChromiumApp& app)
    : app_(app), monitor_(G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default()))), last_(state_of(monitor_)) {
  // The monitor's signals come on the context it was first made on: the main one here.
  handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_network_changed), this);
}

NetworkReturn::~NetworkReturn() {
  // The default monitor is shared and can outlive this object; a handler left connected would be
  // called with a dangling `self`.
  g_signal_handler_disconnect(monitor_, handler_);
  g_object_unref(monitor_);
}

void NetworkReturn::on_network_changed(GNetworkMonitor* monitor, gboolean, gpointer self) {
  static_cast<NetworkReturn*>(self)->changed(state_of(monitor));
}

void NetworkReturn::changed(NetworkState now) {
  const bool back = network_came_back(last_, now);
  // Kept for losses too, or the next return would have nothing to differ from.
  last_ = now;
  if (back) tell_builtin_pages();
}

void NetworkReturn::tell_builtin_pages() {
  for (const auto& core : app_.all_windows()) {
    ChromiumWindow& window = chromium_window(*core);
    if (!shows_builtin_page(window)) continue;
    window.send("Runtime.evaluate", {{"expression", online_event_script()}, {"silent", true}});
  }
}

}  // namespace velomir::shell::chromium
