// A yes-or-no question to the user as a desktop notification with two actions
// (org.freedesktop.Notifications on the session bus). Chromium's window has no place
// for a question of VeloMir's, and one drawn into the page could be answered by the
// page itself; the notification daemon's actions only the user can press.
//
// Anything but the "yes" action is no: the other action, a click on the notification
// itself, closing it, its expiry, no daemon, a daemon without actions, a daemon that
// fails the call. Only the daemon (the owner of the bus name) is listened to.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velomir::shell::chromium {

struct QuestionTexts {
  std::string app_id;        // the icon name and "desktop-entry" hint ("com.fennivox.velomir")
  std::string product_name;  // sent as app_name ("VeloMir")
  std::string summary;
  std::string body;
  std::string yes;  // the actions' labels
  std::string no;
};

// The label of a button text: its mnemonic underscore left out ("_Toestaan" → "Toestaan").
std::string without_mnemonic(const std::string& label);

class NotificationQuestion {
 public:
  using Answered = std::function<void(bool yes)>;

  // Asks at once and returns; `answered` runs exactly once, on the calling thread's
  // thread-default main context, unless the question is dropped before.
  static std::unique_ptr<NotificationQuestion> ask(QuestionTexts texts, Answered answered);
  // A question dropped unanswered is taken off the desktop; `answered` never runs.
  ~NotificationQuestion();
  NotificationQuestion(const NotificationQuestion&) = delete;
  NotificationQuestion& operator=(const NotificationQuestion&) = delete;

  struct State;

 private:
  explicit NotificationQuestion(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace velomir::shell::chromium
