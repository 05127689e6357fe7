/*
 * Asks the question through a chain of asynchronous D-Bus calls: ask() gets the session bus,
 * on_bus subscribes to the daemon's signals and queries its capabilities, on_capabilities goes on
 * to notify(), and on_notified learns the notification's id. Meanwhile on_signal passes presses
 * and closings to heard(), and finish() hands over the one answer. The steps share a State that
 * the question owns; callbacks hold it weakly, so dropping the question ends the chain.
 */
#include "shell/chromium/notification_question.hpp"

#include <gio/gio.h>

#include <utility>
#include <vector>

namespace velomir::shell::chromium {

namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The keys sent with the two labels; the daemon returns the key of the pressed action, and heard()
// compares it with this one.
constexpr const char* kYesAction = "yes";
constexpr const char* kNoAction = "no";
// A daemon answers at once; one that doesn't within this time shows nothing either.
constexpr int kCallTimeoutMs = 25000;
// "Never expires": the question waits for the user.
constexpr gint32 kNoExpiry = 0;

// GVariant strings must be valid UTF-8.
std::string valid_utf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  // Returns a new string with the invalid bytes replaced, which is copied and then freed here.
  gchar* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result = repaired;
  g_free(repaired);
  return result;
}

// Sent without a callback: nothing waits for the result, and a failed call goes unnoticed.
void close_notification(GDBusConnection* connection, guint32 id) {
  g_dbus_connection_call(connection, kBusName, kObjectPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr,
                         nullptr);
}

}  // namespace

// A single underscore is dropped and the next character kept, so "_Yes" gives "Yes". In "a__b" the
// first underscore is skipped and the second added, giving "a_b". One at the very end has nothing
// to mark and stays.
std::string without_mnemonic(const std::string& label) {
  std::string plain;
  for (std::size_t i = 0; i < label.size(); ++i) {
    // "__" stands for one underscore.
    if (label[i] == '_' && i + 1 < label.size() && label[i + 1] != '_') continue;
    if (label[i] == '_' && i + 1 < label.size()) ++i;
    plain += label[i];
  }
  return plain;
}

// Must be held by a shared_ptr, as ask() makes it: finish() and notify() take pointers to it from
// itself.
struct NotificationQuestion::State : std::enable_shared_from_this<NotificationQuestion::State> {
  QuestionTexts texts;
  Answered answered;
  // Covers getting the bus and GetCapabilities, the steps that leave nothing on the desktop.
  GCancellable* cancellable = g_cancellable_new();
  GDBusConnection* connection = nullptr;
  guint subscription = 0;
  guint32 id = 0;  // the daemon's id of the notification, once it gave it
  // Set by finish() or by the question's destructor; from then on signals are ignored and no
  // answer is passed on.
  bool done = false;
  // Signals that came before the daemon's answer gave the id: (id, action or "" for closed).
  std::vector<std::pair<guint32, std::string>> early;

  ~State() {
    // A cancelled call still runs its callback later, which frees its own weak pointer and finds
    // the state gone.
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    if (connection != nullptr) {
      if (subscription != 0) g_dbus_connection_signal_unsubscribe(connection, subscription);
      g_object_unref(connection);
    }
  }

  void finish(bool yes) {
    if (done) return;
    // Set before the handler runs, so a second call made from inside it returns at once.
    done = true;
    if (subscription != 0) {
      g_dbus_connection_signal_unsubscribe(connection, subscription);
      // Zeroed so that the destructor doesn't unsubscribe a second time.
      subscription = 0;
    }
    // The handler may drop the question, and with it this state's last owner but one.
    std::shared_ptr<State> keep = shared_from_this();
    // Moved to a local because the handler may destroy the question, whose destructor clears
    // `answered`; the function would otherwise be destroyed while it runs.
    Answered call = std::move(answered);
    answered = nullptr;
    if (call) call(yes);
  }

  // The subscription brings signals about other programs' notifications too, so the id decides.
  // Until it is known everything is stored, and on_notified plays it back. Any action key but
  // "yes" counts as no.
  void heard(guint32 of, const std::string& action, bool closed) {
    if (done) return;
    if (id == 0) {
      early.emplace_back(of, closed ? std::string() : action);
      return;
    }
    if (of != id) return;
    finish(!closed && action == kYesAction);
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    // Each call gets its own weak pointer on the heap; taking it over here frees it on every
    // return.
    std::unique_ptr<std::weak_ptr<State>> owner(static_cast<std::weak_ptr<State>*>(data));
    // Finished before the state is looked at, since it hands over a reference to the connection
    // that must be released even if the question is gone.
    GDBusConnection* connection = g_bus_get_finish(result, nullptr);
    std::shared_ptr<State> state = owner->lock();
    if (state == nullptr) {
      if (connection != nullptr) g_object_unref(connection);
      return;
    }
    if (connection == nullptr) return state->finish(false);
    state->connection = connection;
    // Listening before asking: no answer can come before it.
    state->subscription = g_dbus_connection_signal_subscribe(
        connection, kBusName, kInterface, nullptr, kObjectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
        new std::weak_ptr<State>(state), [](gpointer weak) { delete static_cast<std::weak_ptr<State>*>(weak); });
    g_dbus_connection_call(connection, kBusName, kObjectPath, kInterface, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, state->cancellable,
                           on_capabilities, new std::weak_ptr<State>(state));
  }

  static void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::weak_ptr<State>> owner(static_cast<std::weak_ptr<State>*>(data));
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    std::shared_ptr<State> state = owner->lock();
    bool actions = false;
    if (reply != nullptr) {
      const gchar** capabilities = nullptr;
      // The array is newly allocated but its strings still belong to `reply`, so only the array is
      // freed, and the search comes before the unref.
      g_variant_get(reply, "(^a&s)", &capabilities);
      actions = capabilities != nullptr && g_strv_contains(capabilities, "actions");
      g_free(capabilities);
      g_variant_unref(reply);
    }
    if (state == nullptr) return;
    // A daemon that shows no actions can't take the answer.
    if (!actions) return state->finish(false);
    state->notify();
  }

  void notify() {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // The protocol wants one flat list of pairs, each key followed by its label: "yes", its label,
    // "no", its label.
    for (const std::string& text : {std::string(kYesAction), valid_utf8(texts.yes), std::string(kNoAction),
                                    valid_utf8(texts.no)}) {
      g_variant_builder_add(&actions, "s", text.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(valid_utf8(texts.app_id).c_str()));
    const std::string name = valid_utf8(texts.product_name);
    const std::string icon = valid_utf8(texts.app_id);
    const std::string summary = valid_utf8(texts.summary);
    const std::string body = valid_utf8(texts.body);
    // The 0 is the id of a notification to replace, here none. g_variant_new uses up both
    // builders, so they need no clearing.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", name.c_str(), 0u, icon.c_str(), summary.c_str(),
                                         body.c_str(), &actions, &hints, kNoExpiry);
    // Not cancelled with the question: a notification shown after it was dropped is
    // taken off again when its id comes.
    auto* asked = new Asked{weak_from_this(), G_DBUS_CONNECTION(g_object_ref(connection))};
    g_dbus_connection_call(connection, kBusName, kObjectPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, on_notified, asked);
  }

  // Travels with the Notify call. It has its own reference to the connection, because closing a
  // late notification needs one after the state has released its own.
  struct Asked {
    std::weak_ptr<State> state;
    GDBusConnection* connection;
  };

  static void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    // 0 stands for no notification: it stays so when the call fails, and then the answer is no.
    guint32 id = 0;
    if (reply != nullptr) {
      g_variant_get(reply, "(u)", &id);
      g_variant_unref(reply);
    }
    std::shared_ptr<State> state = asked->state.lock();
    if (state == nullptr || state->done) {
      if (id != 0) close_notification(asked->connection, id);
      g_object_unref(asked->connection);
      return;
    }
    g_object_unref(asked->connection);
    if (id == 0) return state->finish(false);
    state->id = id;
    // With the id set, heard() now judges the stored signals in the order they came. If the id is
    // 7 and (9, "yes"), (7, "yes"), (7, "") are stored, the first is skipped, the second answers
    // yes and the loop ends before the closing.
    std::vector<std::pair<guint32, std::string>> early = std::move(state->early);
    for (const auto& [of, action] : early) {
      state->heard(of, action, action.empty());
      if (state->done) return;
    }
  }

  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal_name,
                        GVariant* parameters, gpointer data) {
    // Only borrowed: the subscription owns this weak pointer and deletes it when it ends, as more
    // signals may follow.
    std::shared_ptr<State> state = static_cast<std::weak_ptr<State>*>(data)->lock();
    if (state == nullptr) return;
    const std::string signal = signal_name;
    guint32 id = 0;
    // The type is checked first because g_variant_get requires a value that matches its format.
    if (signal == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      state->heard(id, action, false);
    } else if (signal == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      // The second number, the reason for closing, is skipped: each reason means no.
      g_variant_get(parameters, "(uu)", &id, nullptr);
      state->heard(id, "", true);
    }
  }
};

std::unique_ptr<NotificationQuestion> NotificationQuestion::ask(QuestionTexts texts, Answered answered) {
  auto state = std::make_shared<State>();
  state->texts = std::move(texts);
  state->answered = std::move(answered);
  // The callback runs from the main loop, after this function has returned, so the caller has the
  // question before any answer comes, even when there is no bus.
  g_bus_get(G_BUS_TYPE_SESSION, state->cancellable, State::on_bus, new std::weak_ptr<State>(state));
  return std::unique_ptr<NotificationQuestion>(new NotificationQuestion(std::move(state)));
}

NotificationQuestion::~NotificationQuestion() {
  // Closes a notification whose id is known. If Notify is still under way there is no id yet, and
  // on_notified closes it instead.
  if (!state_->done && state_->id != 0 && state_->connection != nullptr) close_notification(state_->connection, state_->id);
  // The state can outlive the question for a moment, as when the handler drops it from within
  // finish().
  state_->done = true;
  state_->answered = nullptr;
}

}  // namespace velomir::shell::chromium
