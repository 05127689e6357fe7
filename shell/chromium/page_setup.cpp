#include "shell/chromium/page_setup.hpp"

#include <memory>

#include "shell/chromium/bridge_binding.hpp"
#include "shell/chromium/bridge_script.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/input_reports.hpp"
#include "shell/chromium/input_world.hpp"
#include "shell/chromium/page_failures.hpp"
#include "shell/chromium/top_document_guard.hpp"
#include "shell/chromium/window_size.hpp"

namespace velomir::shell::chromium {

namespace {

// The scripts every page of the app gets before its own, in every frame: the bridge
// object (Chromium's own, over a binding), then the plug-ins'.
std::string page_scripts(const ChromiumApp& app) {
  std::string scripts;
  if (app.context.config.with_global_bridge) scripts = bridge_script() + "\n";
  for (const auto& plugin : app.plugins) {
    std::string script = plugin->page_script();
    if (!script.empty()) scripts += script + "\n";
  }
  return scripts;
}

// Counts the set-up's answers; the page runs once all have come, and never when one
// failed, since a page without its guard or bridge must not run.
struct SetUpAnswers {
  std::weak_ptr<ChromiumWindow> window;
  int waiting = 0;
  bool failed = false;
};

void run_once_set_up(const std::shared_ptr<SetUpAnswers>& answers) {
  std::shared_ptr<ChromiumWindow> window = answers->window.lock();
  if (!window || window->closed) return;
  window->ready = true;
  window->send("Runtime.runIfWaitingForDebugger", nlohmann::json::object());
  window->navigate(window->waiting_address.value_or(window->start_address));
  window->waiting_address.reset();
}

}  // namespace

void set_up_page(ChromiumWindow& window) {
  auto app = window.chromium_app();
  if (!app) return;
  // The watchers first: the set-up's own events (the contexts there are) reach them.
  window.subscribe("Runtime.executionContextCreated",
                   [&window](const nlohmann::json& params) { window.contexts.created(params); });
  window.subscribe("Runtime.executionContextDestroyed",
                   [&window](const nlohmann::json& params) { window.contexts.destroyed(params); });
  window.subscribe("Runtime.executionContextsCleared", [&window](const nlohmann::json&) { window.contexts.cleared(); });
  watch_navigation_starts(window);
  watch_input_reports(window);
  if (app->context.config.with_global_bridge) take_bridge_calls(window);
  watch_page_failures(window);
  settle_inner_size(window);

  std::vector<std::pair<std::string, nlohmann::json>> commands = {
      {"Page.enable", nlohmann::json::object()},
      {"Runtime.enable", nlohmann::json::object()},
      {"Runtime.addBinding", {{"name", kInputBinding}, {"executionContextName", kInputWorld}}},
      {"Page.addScriptToEvaluateOnNewDocument", {{"source", input_world_script()}, {"worldName", kInputWorld}}},
  };
  if (app->context.config.with_global_bridge) {
    commands.push_back({"Runtime.addBinding", {{"name", kBridgeBinding}}});
  }
  const std::string scripts = page_scripts(*app);
  if (!scripts.empty()) commands.push_back({"Page.addScriptToEvaluateOnNewDocument", {{"source", scripts}}});

  auto answers = std::make_shared<SetUpAnswers>(SetUpAnswers{window.self, static_cast<int>(commands.size())});
  for (auto& [method, params] : commands) {
    window.send(method, std::move(params), [answers, app, method = method](Result<nlohmann::json> answer) {
      if (answers->failed) return;
      if (!answer) {
        answers->failed = true;
        app->fail_engine("the window's page can't be set up (" + method + "): " + answer.error().message, 101);
        return;
      }
      if (--answers->waiting == 0) run_once_set_up(answers);
    });
  }
}

}  // namespace velomir::shell::chromium
