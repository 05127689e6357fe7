#include "shell/gtk/desktop/notification_service.hpp"

#include <algorithm>
#include <deque>
#include <utility>

#include <gio/gio.h>

#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/texts.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

// Long enough for a daemon that the bus has to start first; the reply is ignored anyway,
// so this only bounds how long an unanswered call keeps its bookkeeping.
constexpr int kNotifyTimeoutMs = 25000;

// Notifications shown while the bus connection is still being made. A connection that
// takes forever (an autolaunch that hangs) must not let a busy page grow this without end;
// the oldest are dropped, which to the page looks like any other failure inside the display.
constexpr std::size_t kMaxQueued = 64;

// The click on a notification itself, and the label a daemon may show for it (most show
// none: the click is the action).
constexpr const char* kDefaultAction = "default";
constexpr const char* kDefaultActionLabel = texts::kNotificationOpen;

// Notifications remembered for their clicks. A daemon that never says that a
// notification closed must not make this grow without end: the oldest are forgotten.
constexpr std::size_t kMaxClickable = 256;

// GVariant strings must be valid UTF-8; anything else would be rejected with a critical
// warning and no message at all.
std::string valid_utf8(std::string text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  GCharPtr repaired(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return repaired.get();
}

// A daemon answers GetCapabilities at once; one that doesn't is not worth holding a
// notification back for long.
constexpr int kCapabilitiesTimeoutMs = 5000;

std::string escape_markup(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace

struct NotificationService::State : std::enable_shared_from_this<NotificationService::State> {
  enum class Bus { connecting, connected, failed };

  struct Pending {
    std::string title;
    std::string body;
  };

  // A notification waiting for the daemon's capabilities.
  struct Asked {
    std::weak_ptr<State> state;
    Pending pending;
  };

  std::string app_id;
  std::string product_name;
  Bus bus = Bus::connecting;
  GObjectPtr<GDBusConnection> connection;
  std::string failure;
  std::deque<Pending> queue;
  Clicked clicked;
  guint signal_subscription = 0;
  // Our notifications that can still be clicked, oldest first, each with the activation
  // token the daemon sent for it.
  std::deque<std::pair<guint32, std::string>> clickable;

  ~State() {
    if (signal_subscription != 0) g_dbus_connection_signal_unsubscribe(connection.get(), signal_subscription);
  }

  std::pair<guint32, std::string>* find_clickable(guint32 id) {
    auto found = std::find_if(clickable.begin(), clickable.end(), [id](const auto& entry) { return entry.first == id; });
    return found == clickable.end() ? nullptr : &*found;
  }

  void send_notify(const std::string& title, const std::string& body, bool with_actions) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (with_actions) {
      g_variant_builder_add(&actions, "s", kDefaultAction);
      g_variant_builder_add(&actions, "s", kDefaultActionLabel);
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(app_id.c_str()));
    GVariant* parameters =
        g_variant_new("(susssasa{sv}i)", product_name.c_str(), 0u, app_id.c_str(), title.c_str(), body.c_str(),
                      &actions, &hints, -1);
    g_dbus_connection_call(connection.get(), kBusName, kObjectPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, kNotifyTimeoutMs, nullptr, on_notify_done,
                           with_actions ? new std::weak_ptr<State>(weak_from_this()) : nullptr);
  }

  // Whatever else the daemon answered (an error, nothing before the timeout) changes
  // nothing for the caller, who was answered long ago. The id of a notification with
  // actions is kept, to know its clicks from other applications' notifications.
  static void on_notify_done(GObject* source, GAsyncResult* result, gpointer user_data) {
    std::unique_ptr<std::weak_ptr<State>> owner(static_cast<std::weak_ptr<State>*>(user_data));
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
    std::shared_ptr<State> state = owner ? owner->lock() : nullptr;
    if (reply == nullptr || state == nullptr) return;
    guint32 id = 0;
    g_variant_get(reply.get(), "(u)", &id);
    if (state->clickable.size() == kMaxClickable) state->clickable.pop_front();
    state->clickable.emplace_back(id, std::string());
  }

  // The daemon's signals, from the owner of its bus name only. A token comes before the
  // click it belongs to and is used once.
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal_name,
                        GVariant* parameters, gpointer user_data) {
    std::shared_ptr<State> state = static_cast<std::weak_ptr<State>*>(user_data)->lock();
    if (state == nullptr) return;
    const std::string signal = signal_name;
    guint32 id = 0;
    if (signal == "ActivationToken" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* token = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &token);
      if (auto* entry = state->find_clickable(id)) entry->second = token;
    } else if (signal == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      auto* entry = state->find_clickable(id);
      if (entry == nullptr || std::string(action) != kDefaultAction) return;
      std::string token = std::exchange(entry->second, std::string());
      state->clicked(token);
    } else if (signal == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      g_variant_get(parameters, "(uu)", &id, nullptr);
      state->clickable.erase(std::remove_if(state->clickable.begin(), state->clickable.end(),
                                            [id](const auto& entry) { return entry.first == id; }),
                             state->clickable.end());
    }
  }

  void listen_for_clicks() {
    if (!clicked) return;
    signal_subscription = g_dbus_connection_signal_subscribe(
        connection.get(), kBusName, kInterface, nullptr, kObjectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
        new std::weak_ptr<State>(weak_from_this()),
        [](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
  }

  // The body is plain text from a page. A daemon that reads markup in bodies would take
  // "<a href=…>" for a link, so there the text is escaped; the summary is never markup.
  // The daemon is asked each time: the one on the bus may have been replaced since.
  void send(std::string title, std::string body) {
    auto* asked = new Asked{weak_from_this(), {std::move(title), std::move(body)}};
    g_dbus_connection_call(connection.get(), kBusName, kObjectPath, kInterface, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCapabilitiesTimeoutMs, nullptr,
                           on_capabilities, asked);
  }

  static void on_capabilities(GObject* source, GAsyncResult* result, gpointer user_data) {
    std::unique_ptr<Asked> asked(static_cast<Asked*>(user_data));
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
    // Every daemon answers GetCapabilities; without an answer there is no daemon to show
    // the notification (or a broken one), which is a failure inside the display.
    if (reply == nullptr) return;
    const gchar** capabilities = nullptr;
    g_variant_get(reply.get(), "(^a&s)", &capabilities);
    // The strings belong to the reply; only the array is ours.
    GCharPtr capability_array(reinterpret_cast<gchar*>(capabilities));
    const bool markup = capabilities != nullptr && g_strv_contains(capabilities, "body-markup");
    const bool actions = capabilities != nullptr && g_strv_contains(capabilities, "actions");
    std::shared_ptr<State> state = asked->state.lock();
    if (state == nullptr) return;
    const Pending& pending = asked->pending;
    state->send_notify(pending.title, markup ? escape_markup(pending.body) : pending.body,
                       actions && state->clicked);
  }

  // Runs on the constructing thread's main context. The weak reference lets a service
  // that is destroyed while the connection is still being made simply drop the answer.
  static void on_bus_ready(GObject* /*source*/, GAsyncResult* result, gpointer user_data) {
    std::unique_ptr<std::weak_ptr<State>> owner(static_cast<std::weak_ptr<State>*>(user_data));
    GError* raw_error = nullptr;
    GObjectPtr<GDBusConnection> connection(g_bus_get_finish(result, &raw_error));
    GErrorPtr error(raw_error);
    std::shared_ptr<State> state = owner->lock();
    if (state == nullptr) return;
    if (connection == nullptr) {
      state->bus = Bus::failed;
      state->failure = error ? error->message : "no session bus";
      state->queue.clear();
      return;
    }
    state->connection = std::move(connection);
    state->bus = Bus::connected;
    state->listen_for_clicks();
    for (Pending& pending : state->queue) state->send(std::move(pending.title), std::move(pending.body));
    state->queue.clear();
  }
};

NotificationService::NotificationService(std::string app_id, std::string product_name, Clicked clicked)
    : state_(std::make_shared<State>()) {
  state_->clicked = std::move(clicked);
  state_->app_id = valid_utf8(std::move(app_id));
  state_->product_name = valid_utf8(std::move(product_name));
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, State::on_bus_ready, new std::weak_ptr<State>(state_));
}

NotificationService::~NotificationService() = default;

Result<void> NotificationService::show(std::string title, std::string body) {
  title = valid_utf8(std::move(title));
  body = valid_utf8(std::move(body));
  switch (state_->bus) {
    case State::Bus::failed:
      return fail(state_->failure);
    case State::Bus::connecting:
      if (state_->queue.size() == kMaxQueued) state_->queue.pop_front();
      state_->queue.push_back({std::move(title), std::move(body)});
      return {};
    case State::Bus::connected:
      state_->send(std::move(title), std::move(body));
      return {};
  }
  return {};
}

}  // namespace velomir::shell::gtk
