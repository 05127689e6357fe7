#include "shell/chromium/page_setup.hpp"

#include <memory>

#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/page_failures.hpp"
#include "shell/chromium/script_setup.hpp"
#include "shell/chromium/top_document_guard.hpp"
#include "shell/chromium/window_size.hpp"

namespace velomir::shell::chromium {

namespace {

// Counts the set-up's answers; the window goes to its first page once all have come,
// and never when one failed, since a page without its guard or bridge must not run.
struct SetUpAnswers {
  std::weak_ptr<ChromiumWindow> window;
  int waiting = 0;
  bool failed = false;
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
  // Sent last, and taken in order: a page that waits at its start runs with all of it
  // in place (one that waits answers the rest only once it runs).
  commands.push_back({"Runtime.runIfWaitingForDebugger", nlohmann::json::object()});

  auto answers = std::make_shared<SetUpAnswers>(SetUpAnswers{window.self, static_cast<int>(commands.size())});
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
      if (--answers->waiting == 0) navigate_once_set_up(answers);
    });
  }
}

}  // namespace velomir::shell::chromium
