#include "shell/chromium/page_setup.hpp"

#include <memory>

#include "shell/builtin.hpp"
#include "shell/chromium/builtin_pages.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/page_failures.hpp"
#include "shell/chromium/script_setup.hpp"
#include "shell/chromium/top_document_guard.hpp"
#include "shell/chromium/window_size.hpp"

namespace velomir::shell::chromium {

namespace {

// Counts the set-up's answers; the window runs once all have come, and never when one
// failed, since a page without its guard or bridge must not run.
struct SetUpAnswers {
  std::weak_ptr<ChromiumWindow> window;
  int waiting = 0;
  bool failed = false;
  // The first navigation went out with the set-up, and Chromium holds its request until
  // the page runs.
  bool navigation_held = false;
};

void navigate_once_set_up(const std::shared_ptr<SetUpAnswers>& answers) {
  std::shared_ptr<ChromiumWindow> window = answers->window.lock();
  if (!window || window->closed) return;
  window->ready = true;
  // An app window has no start page: it goes where its opener sent it.
  const std::string first = window->waiting_address.value_or(window->start_address);
  window->waiting_address.reset();
  if (!first.empty()) window->navigate(first);
}

// The held navigation's request leaves only now, after every answer: the session's
// scripts and bindings are in Chromium's state for whichever renderer takes the
// document. An address asked for meanwhile replaces it first, before any request of it.
void run_once_set_up(const std::shared_ptr<SetUpAnswers>& answers) {
  std::shared_ptr<ChromiumWindow> window = answers->window.lock();
  if (!window || window->closed) return;
  window->ready = true;
  if (window->waiting_address) {
    // The replaced navigation asked for nothing, so it admits no built-in page later.
    window->app_builtin_request.clear();
    window->navigate(*window->waiting_address);
    window->waiting_address.reset();
  }
  window->send("Runtime.runIfWaitingForDebugger", nlohmann::json::object());
}

bool is_builtin(const std::string& address) {
  Result<url::Url> parsed = url::parse(address);
  return !parsed || is_builtin_origin(*parsed, kBuiltinPagesOrigin);
}

void close_unready(ChromiumWindow& window) {
  if (window.closed || !window.devtools) return;
  window.devtools->send("Target.closeTarget", {{"targetId", window.target_id}}, [](Result<nlohmann::json>) {});
}

}  // namespace

void set_up_page(ChromiumWindow& window) {
  auto app = window.chromium_app();
  if (!app) return;
  // The watchers first: the set-up's own events (the contexts there are) reach them.
  watch_script_target(window, window.page);
  watch_frame_targets(window, window.page);
  watch_navigation_starts(window);
  watch_page_failures(window);
  settle_inner_size(window);

  SetupCommands commands = script_setup_commands(*app);
  commands.push_back(attach_frames_command());
  auto answers = std::make_shared<SetUpAnswers>(SetUpAnswers{window.self, static_cast<int>(commands.size())});
  // "main" sent to a web page gets that navigation with the set-up, not a pipe round
  // trip later: while a page no window opened waits, Chromium holds every navigation of
  // its main frame before the request is sent, and meanwhile starts the renderer for it.
  // It runs, and the request leaves for the guard, once all answers are in. The held
  // navigation replaces the blank page before it shows, so only the start page still
  // comes after the blank page, whose colour is the start page's. A popup waits in its
  // opener's renderer and answers only once it runs, so it runs first, set-up in order.
  answers->navigation_held =
      window.opener.expired() && window.waiting_address && !is_builtin(*window.waiting_address);
  if (!answers->navigation_held) {
    // Sent last, and taken in order: a page that waits at its start runs with all of it
    // in place (one that waits answers the rest only once it runs).
    commands.push_back({"Runtime.runIfWaitingForDebugger", nlohmann::json::object()});
    ++answers->waiting;
  }
  for (auto& [method, params] : commands) {
    window.send(method, std::move(params), [answers, app, method = method](Result<nlohmann::json> answer) {
      if (answers->failed) return;
      if (!answer) {
        answers->failed = true;
        std::shared_ptr<ChromiumWindow> failed = answers->window.lock();
        // An app window may close before its set-up is through (a sign-in popup that
        // closes itself); one that can't be set up closes. "main" can't do without it.
        if (failed && !failed->rules().single_instance_role) return close_unready(*failed);
        app->fail_engine("the window's page can't be set up (" + method + "): " + answer.error().message, 101);
        return;
      }
      if (--answers->waiting > 0) return;
      if (answers->navigation_held) return run_once_set_up(answers);
      navigate_once_set_up(answers);
    });
  }
  if (answers->navigation_held) {
    const std::string first = *window.waiting_address;
    window.waiting_address.reset();
    window.navigate(first);
  }
}

}  // namespace velomir::shell::chromium
