#include "shell/bridge_script.hpp"

#include "shell/ipc.hpp"

namespace velomir::shell {

namespace {

std::string js_string(std::string_view text) { return Json(std::string(text)).dump(); }

}  // namespace

// The arguments travel percent-encoded in a request header (the wire format in
// ipc_wire.hpp). Everything the script relies on is captured before the page's own
// scripts run, so a page that replaces fetch or JSON can't see or change the calls.
std::string bridge_script() {
  return R"JS((() => {
  if (Object.prototype.hasOwnProperty.call(window, '__VELOMIR__')) return;
  const fetch = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const encodeText = encodeURIComponent;
  const endpoint = 'velomir-ipc://localhost/';
  const argumentsHeader = )JS" +
         js_string(ipc::kArgumentsHeader) + R"JS(;
  const bytesHeader = )JS" +
         js_string(ipc::kBytesHeader) + R"JS(;
  const limit = )JS" +
         std::to_string(ipc::kMaxArgumentBytes) + R"JS(;
  const tooLarge = )JS" +
         js_string(ipc::kArgumentsTooLargeError) + R"JS(;
  const hex = [];
  for (let b = 0; b < 256; ++b) hex.push((b < 16 ? '%0' : '%') + b.toString(16).toUpperCase());
  const asBytes = (v) => v instanceof ArrayBuffer ? new Uint8Array(v)
      : ArrayBuffer.isView(v) ? new Uint8Array(v.buffer, v.byteOffset, v.byteLength) : null;
  function headersFor(args) {
    const bytes = asBytes(args);
    if (bytes) {
      if (bytes.length > limit) throw tooLarge;
      let encoded = '';
      for (let i = 0; i < bytes.length; ++i) encoded += hex[bytes[i]];
      return { [bytesHeader]: encoded };
    }
    // Always a header, "{}" for none: the bridge takes only requests that carry one.
    const text = stringify(args === undefined ? {} : args);
    if (text === undefined) return { [argumentsHeader]: '%7B%7D' };
    const encoded = encodeText(text);
    let escapes = 0;
    for (let at = encoded.indexOf('%'); at >= 0; at = encoded.indexOf('%', at + 3)) ++escapes;
    if (encoded.length - 2 * escapes > limit) throw tooLarge;
    return { [argumentsHeader]: encoded };
  }
  async function invoke(command, args) {
    const response = await fetch(endpoint + encodeText(String(command)), {
      method: 'GET', cache: 'no-store', headers: headersFor(args),
    });
    const text = await response.text();
    let value;
    try { value = parse(text); } catch (_) { value = text; }
    if (response.ok) return value;
    throw value;
  }
  const bridge = { invoke };
  Object.defineProperty(window, '__VELOMIR__', { value: bridge, enumerable: false });
})();
)JS";
}

}  // namespace velomir::shell
