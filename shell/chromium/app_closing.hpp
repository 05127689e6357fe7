// Closing the app's windows with every page's say, as the WebKit engine does. Ending the
// app (Ctrl+Q anywhere, Ctrl+W in "main") asks every other window's page first, all at
// once, and "main"'s own only once they have all gone: one that stays calls the end off,
// and "main" stays too. Chromium asks each page itself (Page.close runs its
// beforeunload, and Chromium shows its own question when the page wants one); the
// controller learns the outcome: the page target goes, or the question closes with
// "stay". Chromium closes "main" on its close button by itself, without a word to the
// controller first: the other windows are asked then, those the user stays on go on
// without "main", and the app ends when the last window has gone. Popups kept with
// their opener (sign-in popups) close with it unasked.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "shell/close_together.hpp"

namespace velomir::shell::chromium {

struct ChromiumApp;
struct ChromiumWindow;
struct ScriptTarget;

class AppClosing {
 public:
  explicit AppClosing(ChromiumApp& app) : app_(app) {}
  AppClosing(const AppClosing&) = delete;
  AppClosing& operator=(const AppClosing&) = delete;

  // The user ends the app. Asked again while the pages are being asked, everything
  // closes at once, as in the WebKit engine.
  void end_app();
  // A window's page target has gone; `main` says it was "main" (the others are asked
  // now if nobody asked them before).
  void window_gone(const std::string& label, bool main);
  // Chromium's question about leaving opened on the window's page, or closed with the
  // user's answer.
  void question_shown(const std::string& label);
  void question_answered(const std::string& label, bool leave);

 private:
  // Page.close on the window, unless its question is already up: its answer counts.
  void ask(ChromiumWindow& window);
  // Every other window that closes with the app: all but "main" and the popups kept
  // with their opener.
  void ask_every_window_but_main();
  void to_front(const std::string& label);

  ChromiumApp& app_;
  // The app's end while "main" waits for the others.
  std::optional<CloseTogether> ending_;
  // Windows whose page was asked and hasn't answered, and those showing the question.
  std::set<std::string, std::less<>> asked_;
  std::set<std::string, std::less<>> questions_;
  // The user asked for the end and nobody has stayed since.
  bool end_asked_ = false;
};

// A window's own close (Ctrl+W in an app window): Page.close, its page asked.
void close_asking(ChromiumWindow& window);

// Tells the app's close of the questions about leaving that `target` (the window's page,
// or one of its frames of other sites) raises; before it runs.
void watch_leave_questions(ChromiumWindow& window, ScriptTarget& target);

}  // namespace velomir::shell::chromium
