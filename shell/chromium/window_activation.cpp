/*
 * Pairs Chromium's windows with X windows and passes focus changes between the two. A change on
 * either side starts a search that asks Chromium for a window's bounds and looks for an unpaired X
 * window there. Once paired, a focus gain may end in Page.bringToFront, and an unmap in a told
 * focus loss. Replies arrive later, so they check `alive_` before touching members and look the
 * pair up again by id.
 */
#include "shell/chromium/window_activation.hpp"

#include <optional>
#include <vector>

#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/input_world.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/window_place.hpp"

namespace velomir::shell::chromium {

namespace {

// A field that is missing or not an integer counts as 0.
int int_field(const nlohmann::json& object, const char* name) {
  auto value = object.find(name);
  return value != object.end() && value->is_number_integer() ? value->get<int>() : 0;
}

}  // namespace

// The callbacks hold a bare `this`; `x_` owns the watch they are given to.
WindowActivation::WindowActivation(ChromiumApp& app, pid_t chromium) : app_(app) {
  X11FocusWatch::Events events;
  events.focus_gained = [this](XWindowId id) { focus_gained(id); };
  events.unmapped_with_focus = [this](XWindowId id) { unmapped_with_focus(id); };
  events.windows_changed = [this] { find_all(); };
  x_ = X11FocusWatch::connect(chromium, std::move(events));
}

// `alive_` goes with the object, so the weak copies in pending replies expire and those replies
// return at once.
WindowActivation::~WindowActivation() = default;

// The one test of `x_`: the other methods are reached from here or from the watch's own events.
void WindowActivation::window_changed(ChromiumWindow& window) {
  if (x_) find(window);
}

void WindowActivation::find_all() {
  for (const auto& window : app_.all_windows()) find(chromium_window(*window));
}

// The lookup also cleans up: the entry of a window that is gone or closed is erased and its X id
// forgotten. Look the id up again after an asynchronous call rather than keep the pointer.
WindowActivation::Bound* WindowActivation::bound(XWindowId id) {
  auto found = bound_.find(id);
  if (found == bound_.end()) return nullptr;
  std::shared_ptr<ChromiumWindow> window = found->second.window.lock();
  if (!window || window->closed) {
    x_->forget(id);
    bound_.erase(found);
    return nullptr;
  }
  return &found->second;
}

void WindowActivation::find(ChromiumWindow& window) {
  if (!window.ready || window.closed || !window.devtools || window.target_id.empty()) return;
  if (asking_.count(window.target_id)) return;
  // The iterator moves on before `bound` is called, as that may erase the entry it stood on;
  // erasing from a map leaves the other iterators valid.
  for (auto it = bound_.begin(); it != bound_.end();) {
    const XWindowId id = it->first;
    ++it;
    Bound* known = bound(id);
    if (known && known->window.lock().get() == &window) return;
  }
  asking_.insert(window.target_id);
  std::weak_ptr<bool> alive = alive_;
  std::weak_ptr<ChromiumWindow> weak = window.self;
  window.devtools->send("Browser.getWindowForTarget", {{"targetId", window.target_id}},
                        [this, alive, weak, target = window.target_id](Result<nlohmann::json> answer) {
                          if (!alive.lock()) return;
                          // Cleared before the answer is looked at, so after a failed one a later
                          // change can ask again.
                          asking_.erase(target);
                          std::shared_ptr<ChromiumWindow> window = weak.lock();
                          if (!window || window->closed || !answer) return;
                          const nlohmann::json& bounds = object_field(answer.value(), "bounds");
                          bind(*window, {int_field(bounds, "left"), int_field(bounds, "top"),
                                         int_field(bounds, "width"), int_field(bounds, "height")});
                        });
}

void WindowActivation::bind(ChromiumWindow& window, const ChromiumBounds& bounds) {
  std::vector<XWindowPlace> places = x_->chromium_windows();
  // X windows already paired are left out: of two at the same place, once the first is paired only
  // the second is a candidate.
  std::erase_if(places, [this](const XWindowPlace& place) { return bound(place.id) != nullptr; });
  std::optional<XWindowId> id = window_at(places, bounds);
  if (!id) return;
  // Entered before the watch starts, so its events find the pair.
  bound_[*id] = Bound{window.self};
  x_->watch(*id);
}

void WindowActivation::focus_gained(XWindowId id) {
  Bound* known = bound(id);
  if (!known) return;
  std::shared_ptr<ChromiumWindow> window = known->window.lock();
  // Chromium gives the page the focus by itself but after a restore from minimized or a
  // map by another program: the page's own answer, once Chromium has read the event.
  const ExecutionContext* top = window->page.contexts.of_frame(window->target_id, std::string(kInputWorld));
  if (!top) return;
  std::weak_ptr<bool> alive = alive_;
  // The unique id ties the question to this one context; if a navigation has replaced it, the call
  // fails and nothing is brought forward.
  window->send("Runtime.evaluate",
               {{"expression", "document.hasFocus()"}, {"uniqueContextId", top->unique_id}, {"returnByValue", true}},
               [this, alive, id](Result<nlohmann::json> answer) {
                 if (!alive.lock() || !answer) return;
                 const nlohmann::json& result = object_field(answer.value(), "result");
                 auto value = result.find("value");
                 // Only a plain `false` goes on to bring the focus.
                 if (value == result.end() || !value->is_boolean() || value->get<bool>()) return;
                 bring_page_focus(id);
               });
}

void WindowActivation::bring_page_focus(XWindowId id) {
  Bound* known = bound(id);
  // Page.bringToFront activates the window too: sent only while it is the active one
  // already, so it brings nothing forward that the user didn't.
  if (!known || known->bringing || !x_->is_active(id)) return;
  std::shared_ptr<ChromiumWindow> window = known->window.lock();
  known->bringing = true;
  std::weak_ptr<bool> alive = alive_;
  window->send("Page.bringToFront", nlohmann::json::object(), [this, alive, id](Result<nlohmann::json>) {
    if (!alive.lock()) return;
    Bound* known = bound(id);
    if (!known) return;
    // Cleared on an error too, or this window could never be sent the command again.
    known->bringing = false;
    // Unmapped while Chromium was giving the page the focus: told after it has.
    if (known->lost_while_bringing) {
      known->lost_while_bringing = false;
      x_->tell_focus_lost(id);
    }
  });
}

// If the unmap comes while Page.bringToFront is unanswered, telling the loss now would let the
// command focus the page afterwards. It is only noted, and the reply tells it once.
void WindowActivation::unmapped_with_focus(XWindowId id) {
  Bound* known = bound(id);
  if (!known) return;
  if (known->bringing) {
    known->lost_while_bringing = true;
    return;
  }
  x_->tell_focus_lost(id);
}

}  // namespace velomir::shell::chromium
