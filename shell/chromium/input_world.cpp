#include "shell/chromium/input_world.hpp"

#include <nlohmann/json.hpp>

namespace velomir::shell::chromium {

namespace {

std::string js_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

}  // namespace

// Listeners of the capture phase on the window, added before any of the page's: they
// see every press before the page's own handlers could stop it. A pointerdown comes for
// touches as well, so touches count once. Escape and a modifier on its own are no
// activation, as browsers have it.
std::string input_world_script() {
  return R"JS((() => {
  const report = window[)JS" +
         js_string(kInputBinding) + R"JS(];
  if (typeof report !== 'function') return;
  const lone = new Set(['Escape', 'Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'Super', 'Hyper',
                        'CapsLock', 'NumLock', 'ScrollLock', 'Fn', 'FnLock', 'Symbol', 'SymbolLock']);
  addEventListener('pointerdown', (event) => { if (event.isTrusted) report('press'); }, true);
  addEventListener('keydown', (event) => {
    if (event.isTrusted && !lone.has(event.key)) report('press');
  }, true);
  if (window !== window.top) {
    addEventListener('focus', () => report('recheck'), true);
    addEventListener('blur', () => report('recheck'), true);
    return;
  }
  let told = '';
  const tell = () => {
    const now = JSON.stringify({ focused: document.hasFocus(), visible: document.visibilityState === 'visible' });
    if (now === told) return;
    told = now;
    report(now);
  };
  addEventListener('focus', tell, true);
  addEventListener('blur', tell, true);
  document.addEventListener('visibilitychange', tell, true);
  tell();
})();
)JS";
}

std::optional<InputReport> parse_input_report(std::string_view payload) {
  if (payload == "press") return InputReport{InputReport::Kind::kPress};
  if (payload == "recheck") return InputReport{InputReport::Kind::kRecheck};
  nlohmann::json state = nlohmann::json::parse(payload, nullptr, false);
  if (!state.is_object()) return std::nullopt;
  auto focused = state.find("focused");
  auto visible = state.find("visible");
  if (focused == state.end() || !focused->is_boolean() || visible == state.end() || !visible->is_boolean()) {
    return std::nullopt;
  }
  return InputReport{InputReport::Kind::kPresence, focused->get<bool>(), visible->get<bool>()};
}

}  // namespace velomir::shell::chromium
