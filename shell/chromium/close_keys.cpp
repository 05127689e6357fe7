#include "shell/chromium/close_keys.hpp"

#include <nlohmann/json.hpp>

#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium {

namespace {

std::string js_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// Ctrl with Q or W alone (no Shift or Alt), by the key it types. Chromium closes on
// Ctrl+W itself unless the page prevented it, which is known once the page's handlers
// have run: the event is looked at again after its dispatch.
std::string close_keys_script() {
  return R"JS((() => {
  const close = window[)JS" +
         js_string(kCloseKeysBinding) + R"JS(];
  if (typeof close !== 'function') return;
  addEventListener('keydown', (event) => {
    if (!event.isTrusted || !event.ctrlKey || event.shiftKey || event.altKey || event.metaKey) return;
    const key = event.key.toLowerCase();
    if (key === 'q') close('close');
    if (key === 'w') setTimeout(() => { if (event.defaultPrevented) close('close'); }, 0);
  }, true);
})();
)JS";
}

void close_asked(ChromiumWindow& window, const nlohmann::json& params) {
  auto id = params.find("executionContextId");
  if (id == params.end() || !id->is_number_integer()) return;
  // Only the world of our own may call it; the page's scripts never see the binding.
  const ExecutionContext* context = window.page.contexts.find(id->get<std::int64_t>());
  if (!context || context->world_name != kCloseKeysWorld || string_field(params, "payload") != "close") return;
  // Closing "main" ends the app; Chromium asks the page's beforeunload first.
  window.send("Page.close", nlohmann::json::object());
}

}  // namespace

void watch_close_keys(ChromiumWindow& window) {
  window.subscribe("Runtime.bindingCalled", [&window](const nlohmann::json& params) {
    if (string_field(params, "name") == kCloseKeysBinding) close_asked(window, params);
  });
  window.send("Runtime.addBinding", {{"name", kCloseKeysBinding}, {"executionContextName", kCloseKeysWorld}});
  window.send("Page.addScriptToEvaluateOnNewDocument",
              {{"source", close_keys_script()}, {"worldName", kCloseKeysWorld}});
}

}  // namespace velomir::shell::chromium
