/*
 * Follows the main window's size and state by asking Chromium over DevTools, and holds the newest
 * answer in memory until the page's session detaches. A frame resize runs ask_bounds, whose later
 * answer looks the geometry up through the app's engine and ends in take_bounds. Callbacks for
 * answers hold the window weakly, so one arriving after the window is gone does nothing.
 */
#include "shell/chromium/window_geometry.hpp"

#include <algorithm>

#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/engine_launch.hpp"
#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium {

namespace {

void ignore_answer(Result<nlohmann::json>) {}

// A missing field, a non-integer number such as 800.0, zero and a negative all give nullopt.
std::optional<int> positive_field(const nlohmann::json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer() || found->get<int>() <= 0) return std::nullopt;
  return found->get<int>();
}

void ask_bounds(ChromiumWindow& window) {
  if (!window.devtools || window.closed) return;
  std::weak_ptr<ChromiumWindow> weak = window.self;
  window.devtools->send("Browser.getWindowForTarget", {{"targetId", window.target_id}},
                        [weak](Result<nlohmann::json> answer) {
                          std::shared_ptr<ChromiumWindow> window = weak.lock();
                          if (!window || !answer) return;
                          // Looked up when the answer comes, since the engine that owns the
                          // geometry may have changed meanwhile.
                          WindowGeometry* geometry = remembered_geometry(*window);
                          if (geometry) geometry->take_bounds(object_field(answer.value(), "bounds"));
                        });
}

// Maximized or full screen as left; the size under it came with the launch.
void restore_state(ChromiumWindow& window, const RememberedWindowState& state) {
  if (!window.devtools || (!state.maximized && !state.full_screen)) return;
  std::weak_ptr<ChromiumWindow> weak = window.self;
  // Both flags can be set, as take_bounds keeps `maximized` under full screen; full screen wins
  // then.
  const std::string wanted = state.full_screen ? "fullscreen" : "maximized";
  window.devtools->send("Browser.getWindowForTarget", {{"targetId", window.target_id}},
                        [weak, wanted](Result<nlohmann::json> answer) {
                          std::shared_ptr<ChromiumWindow> window = weak.lock();
                          if (!window || !answer || !window->devtools) return;
                          // Bounds are set by window id, not by target, so this first answer has
                          // to supply it.
                          auto id = answer.value().find("windowId");
                          if (id == answer.value().end() || !id->is_number_integer()) return;
                          window->devtools->send("Browser.setWindowBounds",
                                                 {{"windowId", *id}, {"bounds", {{"windowState", wanted}}}},
                                                 ignore_answer);
                        });
}

}  // namespace

WindowGeometry::WindowGeometry(std::string file, std::optional<std::pair<int, int>> minimum)
    : file_(std::move(file)), remembered_(read_window_state_file(file_)) {
  // Each side is raised on its own: 300x900 with a minimum of 400x600 becomes 400x900.
  if (remembered_ && minimum) {
    remembered_->width = std::max(remembered_->width, minimum->first);
    remembered_->height = std::max(remembered_->height, minimum->second);
  }
  // Closing before any answer thus writes this state back, and a first "maximized" answer has a
  // size to keep.
  current_ = remembered_;
}

void WindowGeometry::take_bounds(const nlohmann::json& bounds) {
  const std::string state = string_field(bounds, "windowState");
  // An answer without a state counts as normal, but changes nothing unless both sizes are
  // positive.
  if (state == "normal" || state.empty()) {
    std::optional<int> width = positive_field(bounds, "width");
    std::optional<int> height = positive_field(bounds, "height");
    if (!width || !height) return;
    current_ = RememberedWindowState{*width, *height, false, false};
    return;
  }
  // Maximized or full screen before any normal size was known: the size to come back
  // to is the launch's.
  if (!current_) return;
  if (state == "maximized") {
    current_->maximized = true;
    current_->full_screen = false;
  } else if (state == "fullscreen") {
    // `maximized` stays as it was: a maximized 1200x800 window going full screen is saved with
    // both flags set.
    current_->full_screen = true;
  }
  // Minimized says nothing of the size it will come back at.
}

void WindowGeometry::save() {
  if (saved_ || !current_) return;
  // Set before writing, so a failed write is not tried again.
  saved_ = true;
  (void)write_window_state_file(file_, *current_);  // unsaved: the next start opens as this one did
}

void WindowGeometry::save_when_detached(DevToolsConnection& connection, std::string session) {
  // The handler keeps `this`, so this object must not move or die while subscribed. Other
  // sessions' detachments arrive here too, hence the comparison.
  detached_ = connection.subscribe("Target.detachedFromTarget", [this, session](const nlohmann::json& params) {
    if (string_field(params, "sessionId") == session) save();
  });
}

// Null until build_window has stored the started engine, and for a window whose rules don't
// remember geometry.
WindowGeometry* remembered_geometry(ChromiumWindow& window) {
  auto app = window.chromium_app();
  if (!app || !app->engine || !window.rules().remembers_geometry) return nullptr;
  return app->engine->geometry.get();
}

void watch_window_geometry(ChromiumWindow& window, WindowGeometry& geometry) {
  window.subscribe("Page.frameResized", [&window](const nlohmann::json&) { ask_bounds(window); });
  if (window.devtools) geometry.save_when_detached(*window.devtools, window.page.session.value());
  // A remembered state holds until the window changes: asked now, Chromium would say
  // "normal" before the state given back has come.
  if (geometry.remembered()) {
    restore_state(window, *geometry.remembered());
  } else {
    ask_bounds(window);
  }
}

}  // namespace velomir::shell::chromium
