#include "shell/chromium/window_state.hpp"

#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/engine_launch.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/window_activation.hpp"

namespace velomir::shell::chromium {

namespace {

void ignore_answer(Result<nlohmann::json>) {}

// The window questions read state that only the UI thread keeps: a call from another
// thread is a bug in its caller, answered with an error.
Result<void> asked_on_ui_thread(const ChromiumWindow& window) {
  auto app = window.chromium_app();
  if (!app || app->ui_thread == std::thread::id{} || app->ui_thread == std::this_thread::get_id()) return {};
  return fail("window questions are answered on the UI thread only");
}

void with_window_id(ChromiumWindow& window, std::function<void(ChromiumWindow&, int window_id)> then) {
  if (!window.devtools || window.closed) return;
  std::weak_ptr<ChromiumWindow> weak = window.self;
  window.devtools->send("Browser.getWindowForTarget", {{"targetId", window.target_id}},
                        [weak, then = std::move(then)](Result<nlohmann::json> answer) {
                          std::shared_ptr<ChromiumWindow> window = weak.lock();
                          if (!window || !answer) return;
                          auto id = answer.value().find("windowId");
                          if (id == answer.value().end() || !id->is_number_integer()) return;
                          window->presence.window_id = id->get<int>();
                          window->presence.minimized =
                              string_field(object_field(answer.value(), "bounds"), "windowState") == "minimized";
                          then(*window, id->get<int>());
                        });
}

}  // namespace

void refresh_window_state(ChromiumWindow& window) {
  with_window_id(window, [](ChromiumWindow&, int) {});
  // The page's focus is kept true to its window's on X once that window is known.
  if (auto app = window.chromium_app(); app && app->engine && app->engine->activation) {
    app->engine->activation->window_changed(window);
  }
}

void bring_window_to_front(ChromiumWindow& window) {
  with_window_id(window, [](ChromiumWindow& shown, int window_id) {
    if (shown.presence.minimized) {
      shown.devtools->send("Browser.setWindowBounds",
                           {{"windowId", window_id}, {"bounds", {{"windowState", "normal"}}}}, ignore_answer);
    }
    shown.devtools->send("Target.activateTarget", {{"targetId", shown.target_id}}, ignore_answer);
  });
}

Result<bool> ChromiumWindow::ask_focused() const {
  if (Result<void> here = asked_on_ui_thread(*this); !here) return here.error();
  if (closed) return fail("the window is closed");
  return presence.focused;
}

Result<bool> ChromiumWindow::ask_minimized() const {
  if (Result<void> here = asked_on_ui_thread(*this); !here) return here.error();
  if (closed) return fail("the window is closed");
  return presence.minimized;
}

Result<bool> ChromiumWindow::ask_visible() const {
  if (Result<void> here = asked_on_ui_thread(*this); !here) return here.error();
  if (closed) return fail("the window is closed");
  return presence.visible && !presence.minimized;
}

void ChromiumApp::bring_to_front(const std::string&) {
  // Chromium takes no activation token over the protocol; it asks the window manager
  // for the focus itself.
  const auto windows = all_windows();
  bool brought = false;
  for (const auto& window : windows) {
    if (window->rules().single_instance_role) {
      bring_window_to_front(chromium_window(*window));
      brought = true;
    }
  }
  // "main" may be gone while a window the user stayed in keeps the app: that one comes.
  if (!brought && !windows.empty()) bring_window_to_front(chromium_window(*windows.back()));
}

}  // namespace velomir::shell::chromium
