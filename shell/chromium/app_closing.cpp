#include "shell/chromium/app_closing.hpp"

#include <vector>

#include <nlohmann/json.hpp>

#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/window_state.hpp"

namespace velomir::shell::chromium {

namespace {

using Next = CloseTogether::Next;

std::shared_ptr<ChromiumWindow> open_main(ChromiumApp& app) {
  std::shared_ptr<detail::WindowCore> main = app.main_window();
  if (!main || chromium_window(*main).closed) return nullptr;
  return chromium_window(main);
}

// The windows that close with the app when "main" does: every other one but the popups
// kept with their opener, which go with it.
std::vector<std::shared_ptr<ChromiumWindow>> windows_to_ask(ChromiumApp& app) {
  std::vector<std::shared_ptr<ChromiumWindow>> found;
  for (const auto& core : app.all_windows()) {
    std::shared_ptr<ChromiumWindow> window = chromium_window(core);
    if (window->closed || window->rules().single_instance_role || window->rules().tied_to_opener) continue;
    found.push_back(window);
  }
  return found;
}

// As the window's close button: Chromium runs the page's beforeunload and asks if it wants.
void send_close(ChromiumWindow& window) { window.send("Page.close", nlohmann::json::object()); }

}  // namespace

void AppClosing::end_app() {
  if (app_.stopping) return;
  // Asked again while the pages decide (a question shown keeps every page from the
  // keys, so it is a page that never answers): nobody is kept any longer.
  if (end_asked_ && ((ending_ && !ending_->over()) || !asked_.empty())) return app_.stop();
  end_asked_ = true;
  std::shared_ptr<ChromiumWindow> main = open_main(app_);
  std::vector<std::shared_ptr<ChromiumWindow>> others = windows_to_ask(app_);
  if (!main) {
    // "main" went before (its close button): the windows the user stayed in end now.
    for (const auto& window : others) ask(*window);
    return;
  }
  std::vector<std::string> labels;
  for (const auto& window : others) labels.push_back(window->label);
  ending_.emplace(main->label, labels);
  if (ending_->start() == Next::kAskHead) {
    ending_.reset();
    return send_close(*main);
  }
  for (const auto& window : others) ask(*window);
}

void AppClosing::ask(ChromiumWindow& window) {
  if (window.closed || asked_.count(window.label)) return;
  asked_.insert(window.label);
  // A question already up stands for this close: the user's answer to it counts.
  if (questions_.count(window.label)) return;
  send_close(window);
}

void AppClosing::ask_every_window_but_main() {
  for (const auto& window : windows_to_ask(app_)) ask(*window);
}

void AppClosing::window_gone(const std::string& label, bool main) {
  asked_.erase(label);
  questions_.erase(label);
  if (app_.stopping) return;
  if (main) {
    // Chromium closed "main" by itself (its close button, a page that let it go) or
    // the end reached it: whoever isn't asked yet is asked now.
    ending_.reset();
    return ask_every_window_but_main();
  }
  if (!ending_ || !ending_->waits_for(label)) return;
  if (ending_->gone(label) != Next::kAskHead) return;
  ending_.reset();
  // Every other window has gone: now "main"'s own page.
  if (std::shared_ptr<ChromiumWindow> head = open_main(app_)) send_close(*head);
}

void AppClosing::question_shown(const std::string& label) {
  questions_.insert(label);
  // A question the app's end raised is in a window the user may not be looking at.
  if (asked_.count(label)) to_front(label);
}

void AppClosing::to_front(const std::string& label) {
  if (std::shared_ptr<detail::WindowCore> window = app_.window_labelled(label)) {
    bring_window_to_front(chromium_window(*window));
  }
}

void AppClosing::question_answered(const std::string& label, bool leave) {
  if (!questions_.erase(label) || leave) return;  // leaving: its target goes next
  // The window the user stayed in stays in front: as its question goes, the window
  // manager would give the focus back to the one the close came from.
  if (asked_.erase(label)) to_front(label);
  // One stay keeps the app: "main" is not asked, and the next end asks anew.
  end_asked_ = false;
  if (ending_ && ending_->waits_for(label) && ending_->stayed(label) == Next::kCalledOff) ending_.reset();
}

void close_asking(ChromiumWindow& window) { send_close(window); }

void watch_leave_questions(ChromiumWindow& window, ScriptTarget& target) {
  // Chromium's question before the page goes (a close, or a navigation of its own); a
  // frame of another site's handler asks on the frame's own session.
  window.subscribe_to(target, "Page.javascriptDialogOpening", [&window](const nlohmann::json& params) {
    auto app = window.chromium_app();
    if (app && app->closing && string_field(params, "type") == "beforeunload") {
      app->closing->question_shown(window.label);
    }
  });
  window.subscribe_to(target, "Page.javascriptDialogClosed", [&window](const nlohmann::json& params) {
    auto app = window.chromium_app();
    auto result = params.find("result");
    const bool leave = result != params.end() && result->is_boolean() && result->get<bool>();
    if (app && app->closing) app->closing->question_answered(window.label, leave);
  });
}

}  // namespace velomir::shell::chromium
