#include "shell/bridge_script.hpp"

namespace velomir::shell {

std::string bridge_script() {
  return R"JS((() => {
  if (Object.prototype.hasOwnProperty.call(window, '__VELOMIR__')) return;
  const fetch = window.fetch.bind(window);
  const endpoint = 'velomir-ipc://localhost/';
  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);
  async function invoke(command, args) {
    const bytes = isBytes(args);
    const response = await fetch(endpoint + encodeURIComponent(String(command)), {
      method: 'POST',
      body: bytes ? args : JSON.stringify(args === undefined ? {} : args),
      headers: { 'Content-Type': bytes ? 'application/octet-stream' : 'application/json' },
    });
    const text = await response.text();
    let value;
    try { value = JSON.parse(text); } catch (_) { value = text; }
    if (response.ok) return value;
    throw value;
  }
  const bridge = { invoke };
  Object.defineProperty(window, '__VELOMIR__', { value: bridge, enumerable: false });
})();
)JS";
}

}  // namespace velomir::shell
