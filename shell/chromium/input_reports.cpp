#include "shell/chromium/input_reports.hpp"

#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/input_world.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/top_document_guard.hpp"
#include "shell/chromium/window_state.hpp"

namespace velomir::shell::chromium {

namespace {

void take_presence(ChromiumWindow& window, bool focused, bool visible) {
  const bool changed = window.presence.focused != focused || window.presence.visible != visible;
  window.presence.focused = focused;
  window.presence.visible = visible;
  // Minimizing shows only as a page hidden or unfocused: ask Chromium about the window.
  if (changed) refresh_window_state(window);
}

// Focus moved within a frame: the top document says again whether it has the focus.
void recheck_presence(ChromiumWindow& window) {
  const ExecutionContext* top = window.page.contexts.of_frame(window.target_id, std::string(kInputWorld));
  if (!top) return;
  std::weak_ptr<ChromiumWindow> weak = window.self;
  window.send("Runtime.evaluate",
              {{"expression", "[document.hasFocus(), document.visibilityState === 'visible']"},
               {"uniqueContextId", top->unique_id},
               {"returnByValue", true}},
              [weak](Result<nlohmann::json> answer) {
                std::shared_ptr<ChromiumWindow> window = weak.lock();
                if (!window || !answer) return;
                const nlohmann::json& result = object_field(answer.value(), "result");
                auto value = result.find("value");
                if (value == result.end() || !value->is_array() || value->size() != 2 || !(*value)[0].is_boolean() ||
                    !(*value)[1].is_boolean()) {
                  return;
                }
                take_presence(*window, (*value)[0].get<bool>(), (*value)[1].get<bool>());
              });
}

void take_report(ChromiumWindow& window, const ScriptTarget& target, const nlohmann::json& params) {
  auto id = params.find("executionContextId");
  if (id == params.end() || !id->is_number_integer()) return;
  const ExecutionContext* context = target.contexts.find(id->get<std::int64_t>());
  // The binding lives in the input world only; anything else calling it is ignored.
  if (!context || context->is_default || context->world_name != kInputWorld) return;
  std::optional<InputReport> report = parse_input_report(string_field(params, "payload"));
  if (!report) return;
  const bool top = target.is_page && context->frame_id == window.target_id;
  switch (report->kind) {
    case InputReport::Kind::kPress:
      window.activation.press();
      if (top) window.activation.top_document_pressed();
      break;
    case InputReport::Kind::kPresence:
      if (top) take_presence(window, report->focused, report->visible);
      break;
    case InputReport::Kind::kRecheck:
      recheck_presence(window);
      break;
    case InputReport::Kind::kFollow:
      // A frame's link of this kind was never handed off: it only stays where it is.
      if (top) follow_link_without_request(window, report->address);
      break;
  }
}

}  // namespace

void watch_input_reports(ChromiumWindow& window, ScriptTarget& target) {
  window.subscribe_to(target, "Runtime.bindingCalled", [&window, &target](const nlohmann::json& params) {
    if (string_field(params, "name") == kInputBinding) take_report(window, target, params);
  });
}

}  // namespace velomir::shell::chromium
