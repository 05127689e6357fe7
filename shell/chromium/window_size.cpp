/*
 * Corrects the window's outer size once, so that the page gets the inner size asked for.
 * settle_inner_size subscribes to the load event; measure then evaluates the page's inner size,
 * and resize_window asks Chromium for the outer bounds and sends them back changed by the
 * difference. The steps are chained through asynchronous answers, and wanted_inner_size is the
 * shared state that says whether the correction is still due.
 */
#include "shell/chromium/window_size.hpp"

#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/input_world.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/close_keys.hpp"
#include "shell/chromium/window_geometry.hpp"

namespace velomir::shell::chromium {

namespace {

void ignore_answer(Result<nlohmann::json>) {}

// Gives nullopt for a value that is no array, is too short or holds a non-integer at the index:
// [1004, 743] gives 743 at index 1 and nothing at index 2.
std::optional<int> integer_at(const nlohmann::json& array, std::size_t index) {
  if (!array.is_array() || array.size() <= index || !array[index].is_number_integer()) return std::nullopt;
  return array[index].get<int>();
}

// Grows (or shrinks) the whole window by what the page lacks.
void resize_window(ChromiumWindow& window, int inner_width, int inner_height) {
  if (!window.wanted_inner_size || !window.devtools) return;
  const auto [width, height] = *window.wanted_inner_size;
  // Cleared before the request goes out, so a later load event, or a second measurement already
  // under way, finds nothing wanted and cannot undo a size the user has chosen since.
  window.wanted_inner_size.reset();
  if (inner_width == width && inner_height == height) return;
  // The answer may come after the window is gone; a weak pointer lets the callback notice that
  // without keeping the window alive.
  std::weak_ptr<ChromiumWindow> weak = window.self;
  window.devtools->send(
      "Browser.getWindowForTarget", {{"targetId", window.target_id}},
      [weak, width, height, inner_width, inner_height](Result<nlohmann::json> answer) {
        std::shared_ptr<ChromiumWindow> window = weak.lock();
        if (!window || !answer || !window->devtools) return;
        auto id = answer.value().find("windowId");
        const nlohmann::json& bounds = object_field(answer.value(), "bounds");
        auto outer_width = bounds.find("width");
        auto outer_height = bounds.find("height");
        if (id == answer.value().end() || outer_width == bounds.end() || outer_height == bounds.end() ||
            !outer_width->is_number_integer() || !outer_height->is_number_integer()) {
          return;
        }
        // The difference between outer and inner size is kept. With 700 wanted, 660 measured and
        // an outer height of 800, the new height is 800 + 700 - 660 = 840.
        window->devtools->send("Browser.setWindowBounds",
                               {{"windowId", *id},
                                {"bounds",
                                 {{"width", outer_width->get<int>() + width - inner_width},
                                  {"height", outer_height->get<int>() + height - inner_height}}}},
                               ignore_answer);
      });
}

void measure(ChromiumWindow& window) {
  const ExecutionContext* top = window.page.contexts.of_frame(window.target_id, std::string(kInputWorld));
  // Without a context for the top frame the wanted size stays set, so the next load event tries
  // again.
  if (!window.wanted_inner_size || !top) return;
  std::weak_ptr<ChromiumWindow> weak = window.self;
  window.send("Runtime.evaluate",
              {{"expression", "[innerWidth, innerHeight]"}, {"uniqueContextId", top->unique_id}, {"returnByValue", true}},
              [weak](Result<nlohmann::json> answer) {
                std::shared_ptr<ChromiumWindow> window = weak.lock();
                if (!window || !answer) return;
                const nlohmann::json& result = object_field(answer.value(), "result");
                auto value = result.find("value");
                if (value == result.end()) return;
                std::optional<int> width = integer_at(*value, 0);
                std::optional<int> height = integer_at(*value, 1);
                if (width && height) resize_window(*window, *width, *height);
              });
}

}  // namespace

void settle_inner_size(ChromiumWindow& window) {
  // The window's own keys come with its size: both are set up before its page runs.
  watch_close_keys(window);
  WindowGeometry* geometry = remembered_geometry(window);
  if (geometry) watch_window_geometry(window, *geometry);
  // A remembered size is the whole window's, and Chromium opened at it already.
  if (geometry && geometry->remembered()) {
    window.wanted_inner_size.reset();
    return;
  }
  window.subscribe("Page.loadEventFired", [&window](const nlohmann::json&) { measure(window); });
}

}  // namespace velomir::shell::chromium
