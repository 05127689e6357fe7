// Desktop notifications of the GTK backend: the freedesktop notification interface
// (org.freedesktop.Notifications.Notify) on the session D-Bus.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"

namespace velomir::shell::gtk {

// Threading: construct, call show() and destroy on the user-interface thread. The bus
// connection is requested at construction and, like every D-Bus reply, is delivered to
// that thread's thread-default GLib main context (the global default context on the
// main thread), so all state lives on that one thread and needs no lock. Nothing here
// waits on D-Bus: a notification daemon that is missing, slow or hung costs the caller
// nothing, and notifications shown before the connection is up are queued and sent as
// soon as it is.
class NotificationService {
 public:
  // Told of a click on one of this service's notifications, on the UI thread, with the
  // activation token the daemon sent for it (empty when it sent none).
  using Clicked = std::function<void(const std::string& activation_token)>;

  // `app_id` ("com.fennivox.velomir") names the sender: it is sent as the themed icon name
  // and as the "desktop-entry" hint. `product_name` ("VeloMir") is sent as app_name.
  // When the daemon shows actions (capability "actions"), every notification carries
  // the "default" action (the click on the notification itself), and `clicked` hears of
  // it; the service remembers a notification until the daemon says it was closed.
  NotificationService(std::string app_id, std::string product_name, Clicked clicked = {});
  ~NotificationService();
  NotificationService(const NotificationService&) = delete;
  NotificationService& operator=(const NotificationService&) = delete;

  // Starts displaying a notification with exactly this summary (even an empty one) and
  // body, and returns at once. The body is plain text: for a daemon that reads markup in
  // bodies (capability "body-markup") its "&", "<" and ">" are escaped. Fails only when the display cannot be started at all,
  // that is when connecting to the session bus has failed; the error then carries the
  // system's message. What happens afterwards (no daemon on the bus, a daemon that
  // refuses or never answers) is not reported.
  Result<void> show(std::string title, std::string body);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace velomir::shell::gtk
