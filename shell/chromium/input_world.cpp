/*
 * Builds the script that runs in the controller's own world of each frame, and decodes what it
 * sends back. The script reports through one binding, as a bare word for a press or a recheck and
 * as JSON text for a followed link or the top document's presence. The parser accepts exactly
 * these forms and returns nothing for other input, so a change to the script's messages needs the
 * matching change in the parser.
 */
#include "shell/chromium/input_world.hpp"

#include <nlohmann/json.hpp>

namespace velomir::shell::chromium {

namespace {

// Dumping a JSON string adds the quotes and escapes, so the result can stand in the script as a
// string literal.
std::string js_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

}  // namespace

// Listeners of the capture phase on the window, added before any of the page's: they
// see every press before the page's own handlers could stop it. A pointerdown comes for
// touches as well, so touches count once. Escape and a modifier on its own are no
// activation, as browsers have it.
std::string input_world_script() {
  // The raw string is split to insert the binding's name, giving window["__velomirInput"]; without
  // that function the script ends at once. Unlike the press listeners, the click listener uses the
  // bubble phase, so that defaultPrevented already shows what the page's handlers did. In the top
  // document, tell compares with the last text sent and reports only changes; told starts empty,
  // so the first call always reports.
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
  // A trusted click on a link to a scheme Chromium would give to the desktop itself
  // (mailto:, tel:, ...) doesn't navigate: Chromium would ask in a dialog of its own over
  // the page, which takes the user's next clicks. The controller judges the address
  // instead. Left to the page when one of its handlers took the click first.
  const kept = new Set(['http:', 'https:', 'about:', 'blob:', 'data:', 'javascript:', 'file:', 'filesystem:']);
  const same_frame = (link) => {
    const base = document.querySelector('base[target]');
    const target = (link.getAttribute('target') || (base ? base.getAttribute('target') : '') || '').toLowerCase();
    return target === '' || target === '_self' || (target === '_top' && window === window.top) ||
           (target === '_parent' && window === window.parent);
  };
  addEventListener('click', (event) => {
    if (!event.isTrusted || event.defaultPrevented || event.button !== 0 || event.ctrlKey || event.shiftKey ||
        event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) =>
        (node.localName === 'a' || node.localName === 'area') && typeof node.href === 'string' && node.hasAttribute('href'));
    if (!link || link.hasAttribute('download') || !same_frame(link)) return;
    let address;
    try { address = new URL(link.href); } catch (error) { return; }
    if (kept.has(address.protocol)) return;
    event.preventDefault();
    report(JSON.stringify({ follow: address.href }));
  }, false);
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
  // The bare words are compared first because they are not valid JSON and would be refused below.
  if (payload == "press") return InputReport{InputReport::Kind::kPress};
  if (payload == "recheck") return InputReport{InputReport::Kind::kRecheck};
  // With exceptions turned off, malformed text yields a discarded value, which is not an object
  // and so ends in nullopt.
  nlohmann::json state = nlohmann::json::parse(payload, nullptr, false);
  if (!state.is_object()) return std::nullopt;
  // A follow key decides the kind by itself: if its value is no string the report is refused, even
  // when valid presence fields stand beside it.
  if (auto follow = state.find("follow"); follow != state.end()) {
    if (!follow->is_string()) return std::nullopt;
    InputReport report{InputReport::Kind::kFollow};
    report.address = follow->get<std::string>();
    return report;
  }
  auto focused = state.find("focused");
  auto visible = state.find("visible");
  // Both flags must be present and boolean; half a state is refused rather than filled with false.
  if (focused == state.end() || !focused->is_boolean() || visible == state.end() || !visible->is_boolean()) {
    return std::nullopt;
  }
  return InputReport{InputReport::Kind::kPresence, focused->get<bool>(), visible->get<bool>()};
}

}  // namespace velomir::shell::chromium
