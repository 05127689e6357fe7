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
  window->navigate(window->waiting_address.value_or(window->start_address));
  window->waiting_address.reset();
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
        app->fail_engine("the window's page can't be set up (" + method + "): " + answer.error().message, 101);
        return;
      }
      if (--answers->waiting == 0) navigate_once_set_up(answers);
    });
  }
}

}  // namespace velomir::shell::chromium
