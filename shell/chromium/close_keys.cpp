#include "shell/chromium/close_keys.hpp"

#include <nlohmann/json.hpp>

#include "shell/chromium/app_closing.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium {

namespace {

std::string js_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// Ctrl with Q or W alone (no Shift or Alt), by the key it types. A key held down asks
// once: its repeats are only kept from Chromium.
std::string close_keys_script() {
  return R"JS((() => {
  const close = window[)JS" +
         js_string(kCloseKeysBinding) + R"JS(];
  if (typeof close !== 'function') return;
  addEventListener('keydown', (event) => {
    if (!event.isTrusted || !event.ctrlKey || event.shiftKey || event.altKey || event.metaKey) return;
    const key = event.key.toLowerCase();
    if (key !== 'q' && key !== 'w') return;
    event.preventDefault();
    if (!event.repeat) close(key === 'q' ? 'app' : 'window');
  }, true);
})();
)JS";
}

void close_asked(ChromiumWindow& window, const ScriptTarget& target, const nlohmann::json& params) {
  auto id = params.find("executionContextId");
  if (id == params.end() || !id->is_number_integer()) return;
  // Only the world of our own may call it; the page's scripts never see the binding.
  const ExecutionContext* context = target.contexts.find(id->get<std::int64_t>());
  if (!context || context->world_name != kCloseKeysWorld) return;
  auto app = window.chromium_app();
  if (!app || !app->closing || window.closed) return;
  const std::string payload = string_field(params, "payload");
  if (payload == "app" || (payload == "window" && window.rules().single_instance_role)) {
    app->closing->end_app();
  } else if (payload == "window") {
    close_asking(window);
  }
}

void watch_keys_of(ChromiumWindow& window, ScriptTarget& target) {
  window.subscribe_to(target, "Runtime.bindingCalled", [&window, &target](const nlohmann::json& params) {
    if (string_field(params, "name") == kCloseKeysBinding) close_asked(window, target, params);
  });
  window.send_to(target.session, "Runtime.addBinding",
                 {{"name", kCloseKeysBinding}, {"executionContextName", kCloseKeysWorld}});
  window.send_to(target.session, "Page.addScriptToEvaluateOnNewDocument",
                 {{"source", close_keys_script()}, {"worldName", kCloseKeysWorld}});
}

}  // namespace

void watch_close_keys(ChromiumWindow& window) {
  watch_keys_of(window, window.page);
  // The page's questions about leaving tell the app's close who stayed.
  watch_leave_questions(window, window.page);
}

void watch_frame_close_keys(ChromiumWindow& window, ScriptTarget& frame) {
  watch_keys_of(window, frame);
  watch_leave_questions(window, frame);
}

}  // namespace velomir::shell::chromium
