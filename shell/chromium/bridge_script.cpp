/*
 * Builds the two scripts that carry a bridge call and its answer. The first takes the binding off
 * the window and leaves an invoke function, which files each promise under a new id and sends the
 * call as JSON text. The second calls the answer hook, which finds the promise by that id, forgets
 * it and settles it, so a second answer to the same id does nothing. A random token made at each
 * run must match too.
 */
#include "shell/chromium/bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "shell/ipc.hpp"

namespace velomir::shell::chromium {

namespace {

// A JSON string is also a valid script literal, quotes included, so text placed through here can't
// end the literal early.
std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Everything a call relies on is captured before the page's own scripts run, and the
// objects it builds are literals (no setter a page put on Object.prototype sees them),
// so a page can't see or change another script's calls.
std::string bridge_script() {
  // The limit counts decoded bytes, so each escape of three characters counts as one: "é" is sent
  // as %C3%A9, six characters with two escapes, and 6 - 2 * 2 = 2. What encodedArguments throws
  // rejects the promise, because it runs inside the promise's executor, before an id is taken.
  // Arguments that stringify to nothing, such as a function, are sent as an encoded {}.
  return R"JS((() => {
  if (Object.prototype.hasOwnProperty.call(window, '__VELOMIR__')) return;
  const bindingName = )JS" +
         js_string(kBridgeBinding) + R"JS(;
  const send = window[bindingName];
  if (typeof send !== 'function') return;
  delete window[bindingName];
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const encodeText = encodeURIComponent;
  const defineProperty = Object.defineProperty;
  const PromiseOf = Promise;
  const limit = )JS" +
         std::to_string(ipc::kMaxArgumentBytes) + R"JS(;
  const tooLarge = )JS" +
         js_string(ipc::kArgumentsTooLargeError) + R"JS(;
  const words = new Uint32Array(4);
  crypto.getRandomValues(words);
  let token = '';
  for (let i = 0; i < words.length; ++i) token += words[i].toString(16) + '.';
  const hex = [];
  for (let b = 0; b < 256; ++b) hex.push((b < 16 ? '%0' : '%') + b.toString(16).toUpperCase());
  const asBytes = (v) => v instanceof ArrayBuffer ? new Uint8Array(v)
      : ArrayBuffer.isView(v) ? new Uint8Array(v.buffer, v.byteOffset, v.byteLength) : null;
  // The arguments as the bridge's headers carry them: percent-encoded, within the limit.
  function encodedArguments(args) {
    const bytes = asBytes(args);
    if (bytes) {
      if (bytes.length > limit) throw tooLarge;
      let encoded = '';
      for (let i = 0; i < bytes.length; ++i) encoded += hex[bytes[i]];
      return { bytes: encoded };
    }
    const text = stringify(args === undefined ? {} : args);
    if (text === undefined) return { json: '%7B%7D' };
    const encoded = encodeText(text);
    let escapes = 0;
    for (let at = encoded.indexOf('%'); at >= 0; at = encoded.indexOf('%', at + 3)) ++escapes;
    if (encoded.length - 2 * escapes > limit) throw tooLarge;
    return { json: encoded };
  }
  const pending = Object.create(null);
  let next = 0;
  function invoke(command, args) {
    return new PromiseOf((resolve, reject) => {
      const encoded = encodedArguments(args);
      const id = ++next;
      pending[id] = [resolve, reject];
      send(stringify({ token, id, command: String(command), json: encoded.json, bytes: encoded.bytes }));
    });
  }
  function answer(from, id, ok, text) {
    if (from !== token) return;
    const waiting = pending[id];
    if (!waiting) return;
    delete pending[id];
    let value;
    try { value = parse(text); } catch (_) { value = text; }
    waiting[ok ? 0 : 1](value);
  }
  defineProperty(window, )JS" +
         js_string(kAnswerHook) + R"JS(, { value: answer });
  defineProperty(window, '__VELOMIR__', { value: { invoke }, enumerable: false });
})();
)JS";
}

// The value travels as a string that the hook parses, never as script source: token "a.", id 3, ok
// and value [1] end in ("a.",3,true,"[1]").
std::string answer_script(const std::string& token, long long id, bool ok, const std::string& value_json) {
  // `window` can't be replaced by a page, and the hook can't be either.
  return "window[" + js_string(kAnswerHook) + "](" + js_string(token) + "," + std::to_string(id) + "," +
         (ok ? "true" : "false") + "," + js_string(value_json) + ")";
}

}  // namespace velomir::shell::chromium
