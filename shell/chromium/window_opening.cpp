#include "shell/chromium/window_opening.hpp"

#include <chrono>

#include <nlohmann/json.hpp>

#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/top_document_guard.hpp"
#include "shell/window_kind.hpp"
#include "url/url_kinds.hpp"

namespace velomir::shell::chromium {

namespace {

using namespace std::chrono_literals;

// Chromium's menu stays open as long as the user leaves it; a right click older than
// this is no longer the one a new tab came from.
constexpr auto kMenuLife = 2min;

std::string js_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

bool bool_field(const nlohmann::json& object, const char* name) {
  auto found = object.find(name);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// What the link world reported: where, under which window name, and whether the new
// window keeps its opener (rel=opener, or a named target) and sends a referrer.
struct LinkReport {
  url::Url target;
  std::string name;
  bool opener = false;
  bool noreferrer = false;
};

std::optional<LinkReport> parse_link_report(const std::string& payload) {
  nlohmann::json report = nlohmann::json::parse(payload, nullptr, false);
  if (!report.is_object()) return std::nullopt;
  Result<url::Url> target = url::parse(string_field(report, "url"));
  if (!target || !url::is_http_or_https(*target)) return std::nullopt;
  std::string name = string_field(report, "name");
  if (name.empty()) name = "_blank";
  return LinkReport{*target, name, bool_field(report, "opener"), bool_field(report, "noreferrer")};
}

// window.open in the reporting world, with the gesture of the click Chromium has
// already taken as its own: Chromium asks the window about it as about any.
void open_from_link(ChromiumWindow& window, const ScriptTarget& target, const std::string& context,
                    const LinkReport& link) {
  std::string features = "popup,persistent";
  if (!link.opener) features += ",noopener";
  if (link.noreferrer) features += ",noreferrer";
  window.send_to(target.session, "Runtime.evaluate",
                 {{"expression", "void window.open(" + js_string(link.target.href()) + ", " + js_string(link.name) +
                                     ", " + js_string(features) + ")"},
                  {"uniqueContextId", context},
                  {"userGesture", true},
                  {"silent", true}});
}

// The world's word on Chromium's right-click menu: the web address of the link or image
// it is for, or none once the user has pressed anything in the page since.
void take_menu_report(ChromiumWindow& window, const nlohmann::json& report) {
  window.menu_target.reset();
  Result<url::Url> address = url::parse(string_field(report, "menu"));
  if (!address || !url::is_http_or_https(*address)) return;
  window.menu_target = MenuTarget{address->href(), std::chrono::steady_clock::now()};
}

// A new window of the app's for the address the user chose in the menu, opened from the
// top document's own world as a link's is, without an opener (Chromium's tab has none).
void open_from_menu(ChromiumWindow& window, const url::Url& address) {
  const ExecutionContext* context = window.page.contexts.of_frame(window.target_id, std::string(kOpeningWorld));
  if (!context) return;
  window.send_to(window.page.session, "Runtime.evaluate",
                 {{"expression", "void window.open(" + js_string(address.href()) + ", \"_blank\", " +
                                     js_string("popup,persistent,noopener") + ")"},
                  {"uniqueContextId", context->unique_id},
                  {"userGesture", true},
                  {"silent", true}});
}

// A form to a new window of another origin, which the world has kept from Chromium
// (whose window for it would be a tabbed one): another site's goes to the desktop by the
// rules and the press rule, one the rules admit is sent by the world into a popup it
// opens for it, which Chromium asks the window about (Page.windowOpen) as about any.
void take_form_report(ChromiumWindow& window, ScriptTarget& target, const ExecutionContext& context,
                      const nlohmann::json& report) {
  auto id = report.find("form");
  if (id == report.end() || !id->is_number_integer()) return;
  Result<url::Url> address = url::parse(string_field(report, "url"));
  if (!address || !url::is_http_or_https(*address)) return;
  const NavigationHandler opener_rules = [&window](const url::Url& to) { return window.decide(to); };
  if (route_new_window(opener_rules, address->href()) == NewWindowRoute::kHandOff) {
    hand_off_new_window(window, *address);
    return;
  }
  if (!target.is_page || context.frame_id != window.target_id) return;
  window.send_to(target.session, "Runtime.evaluate",
                 {{"expression", "void window.__velomirSendForm(" + std::to_string(id->get<std::int64_t>()) + ")"},
                  {"uniqueContextId", context.unique_id},
                  {"userGesture", true},
                  {"silent", true}});
}

void take_link_report(ChromiumWindow& window, ScriptTarget& target, const nlohmann::json& params) {
  auto id = params.find("executionContextId");
  if (id == params.end() || !id->is_number_integer()) return;
  const ExecutionContext* context = target.contexts.find(id->get<std::int64_t>());
  // The binding lives in the link world only; anything else calling it is ignored.
  if (!context || context->is_default || context->world_name != kOpeningWorld) return;
  const std::string payload = string_field(params, "payload");
  const nlohmann::json report = nlohmann::json::parse(payload, nullptr, false);
  if (report.is_object() && report.contains("menu")) return take_menu_report(window, report);
  if (report.is_object() && report.contains("form")) return take_form_report(window, target, *context, report);
  std::optional<LinkReport> link = parse_link_report(payload);
  if (!link) return;
  const NavigationHandler opener_rules = [&window](const url::Url& to) { return window.decide(to); };
  if (route_new_window(opener_rules, link->target.href()) == NewWindowRoute::kHandOff) {
    hand_off_new_window(window, link->target);
    return;
  }
  // Only the top document opens app windows; a frame's link opens nothing.
  if (!target.is_page || context->frame_id != window.target_id) return;
  open_from_link(window, target, context->unique_id, *link);
}

}  // namespace

// Keeps the page's own window.open, and asks it for a popup where the page asked for no
// window features (noopener and noreferrer are none). A page that goes round it (an
// empty frame's window.open) gets Chromium's tabbed window, which never loads.
std::string featureless_open_script() {
  return R"JS((() => {
  const native = window.open;
  const ignored = new Set(['noopener', 'noreferrer']);
  const asked = (features) => String(features).split(/[\s,]+/)
      .map((token) => token.split('=')[0].toLowerCase()).filter((key) => key && !ignored.has(key));
  window.open = function open(url = '', target = '_blank', features = '') {
    const given = features === null ? '' : String(features);
    const own = asked(given).length ? given : (given ? given + ',' : '') + 'popup,persistent';
    return Reflect.apply(native, this ?? window, [url, target, own]);
  };
})();
)JS";
}

// In the bubble phase at the window, added before any of the page's listeners there: the
// page's own handlers (a router that opens the link itself) have had their say, and a
// link whose click they cancelled opens nothing. A plain click on a link with a target
// other than the document's own, or a click with Ctrl, Shift or Meta (or the middle
// button) on any web link, is a new window; a download link is left to Chromium. The
// DOM's own functions are this world's, which the page can't replace.
std::string new_window_link_script() {
  return R"JS((() => {
  const report = window[)JS" +
         js_string(kOpeningBinding) + R"JS(];
  if (typeof report !== 'function') return;
  const own = new Set(['', '_self', '_parent', '_top', '_unfencedtop']);
  const attribute = (element, name) => Element.prototype.getAttribute.call(element, name);
  const has = (element, name) => Element.prototype.hasAttribute.call(element, name);
  // A named element can stand in for document.querySelector, but not for the prototype's.
  const baseTarget = () => {
    const base = Document.prototype.querySelector.call(document, 'base[target]');
    return base ? attribute(base, 'target') : '';
  };
  const targetOf = (link) => (has(link, 'target') ? attribute(link, 'target') : baseTarget()).trim();
  const linkOf = (event) => event.composedPath().find(
      (node) => node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement);
  const take = (event) => {
    if (!event.isTrusted || event.defaultPrevented) return;
    const link = linkOf(event);
    if (!link || !has(link, 'href') || has(link, 'download')) return;
    const url = link.href;
    if (!/^https?:/i.test(url)) return;
    const modified = event.ctrlKey || event.metaKey || event.shiftKey || event.button === 1;
    const target = targetOf(link);
    if (!modified && own.has(target.toLowerCase())) return;
    const rel = (attribute(link, 'rel') || '').toLowerCase().split(/\s+/);
    const blank = modified || target.toLowerCase() === '_blank';
    const noreferrer = rel.includes('noreferrer');
    const opener = !modified && !noreferrer && !rel.includes('noopener') && (!blank || rel.includes('opener'));
    event.preventDefault();
    report(JSON.stringify({ url, name: blank ? '_blank' : target, opener, noreferrer }));
  };
  addEventListener('click', take);
  addEventListener('auxclick', (event) => { if (event.button === 1) take(event); });

  // Chromium's own menu for a link or an image, which the page let show: its address is
  // what the menu's new-tab items open. Any press in the page after it means the menu
  // has gone (while it is open, it takes the presses).
  let menuShown = false;
  addEventListener('contextmenu', (event) => {
    if (!event.isTrusted || event.defaultPrevented) return;
    const path = event.composedPath();
    const link = linkOf(event);
    const image = path.find((node) => node instanceof HTMLImageElement);
    let url = '';
    if (link && has(link, 'href')) url = link.href;
    else if (image) url = image.currentSrc || image.src;
    if (!/^https?:/i.test(url) && !menuShown) return;
    menuShown = /^https?:/i.test(url);
    report(JSON.stringify({ menu: menuShown ? url : '' }));
  });
  const pressed = (event) => {
    if (!event.isTrusted || !menuShown) return;
    menuShown = false;
    report(JSON.stringify({ menu: '' }));
  };
  addEventListener('pointerdown', pressed, true);
  addEventListener('keydown', pressed, true);

  // A form sent to a new window of the page's own origin: a popup window for it is
  // opened from this world first (Chromium asks about it as about any), and the form
  // goes there. A named target gets a window of that name, so the next form or link to
  // the name finds it; a name some window or frame already has is found by window.open
  // as the form would find it, and nothing opens. A form for `_blank` gets a name of
  // its own for the moment it is sent. A form for another origin is held back and told
  // to the controller (below).
  const getter = (type, name) => Object.getOwnPropertyDescriptor(type.prototype, name).get;
  const action = getter(HTMLFormElement, 'action');
  const buttonAction = getter(HTMLButtonElement, 'formAction');
  const inputAction = getter(HTMLInputElement, 'formAction');
  const baseURI = getter(Node, 'baseURI');
  // A form for another origin is kept here and only its address goes to the controller,
  // which alone knows the window's rules: it hands it off, or has this world send it to
  // a popup opened for it (sendForm, on this world's own global, out of the page's reach).
  const fieldOf = (element, name) => (has(element, name) ? attribute(element, name) : null);
  const kept = new Map();
  let lastKept = 0;
  // Only the first form of a trusted press is told: the controller decides on the
  // press, but a form sent with no press, or the rest of a storm, needn't reach it.
  let freshPress = false;
  const pressedAgain = (event) => { if (event.isTrusted) freshPress = true; };
  addEventListener('pointerdown', pressedAgain, true);
  addEventListener('keydown', pressedAgain, true);
  // A form to a frame of the page loads there, as the frame's rules say.
  const frameNamed = (name) => Array.from(Document.prototype.querySelectorAll.call(document, 'iframe[name], frame[name]'))
      .some((frame) => attribute(frame, 'name') === name);
  const keepForTheController = (form, submitter, address, name) => {
    if (!freshPress) return;
    freshPress = false;
    const from = submitter && (submitter instanceof HTMLButtonElement || submitter instanceof HTMLInputElement);
    const method = ((from && fieldOf(submitter, 'formmethod')) || fieldOf(form, 'method') || 'get').toLowerCase();
    const enctype = (from && fieldOf(submitter, 'formenctype')) || fieldOf(form, 'enctype');
    let shown = address.href;
    if (method !== 'post') {
      const query = new URLSearchParams();
      for (const [key, value] of new FormData(form, submitter || null)) {
        query.append(key, typeof value === 'string' ? value : value.name);
      }
      const url = new URL(address.href);
      url.search = String(query);
      shown = url.href;
    }
    const id = ++lastKept;
    kept.set(id, { form, submitter, action: address.href, method, enctype, name });
    setTimeout(() => kept.delete(id), 10000);
    report(JSON.stringify({ form: id, url: shown, name }));
  };
  // The form is sent as the user sent it (the pressed button's name and value with it),
  // without a second submit event: the page's handlers have had it once.
  const setOrRemove = (element, name, value) => {
    if (value === null) Element.prototype.removeAttribute.call(element, name);
    else Element.prototype.setAttribute.call(element, name, value);
  };
  window.__velomirSendForm = (id) => {
    const entry = kept.get(id);
    kept.delete(id);
    if (!entry || !entry.form.isConnected) return;
    const { form, submitter } = entry;
    const windowName = entry.name === '_blank' ? 'velomir-form-' + crypto.randomUUID() : entry.name;
    if (!window.open(entry.name === '_blank' ? 'about:blank' : '', windowName, 'popup,persistent')) return;
    const before = {};
    for (const name of ['action', 'method', 'enctype', 'target']) before[name] = fieldOf(form, name);
    const changed = [];
    if (submitter) {
      for (const name of ['formaction', 'formmethod', 'formenctype', 'formtarget']) {
        if (has(submitter, name)) {
          changed.push([name, attribute(submitter, name)]);
          Element.prototype.removeAttribute.call(submitter, name);
        }
      }
    }
    setOrRemove(form, 'action', entry.action);
    setOrRemove(form, 'method', entry.method);
    setOrRemove(form, 'enctype', entry.enctype);
    setOrRemove(form, 'target', windowName);
    let pressed = null;
    const submitterName = submitter ? fieldOf(submitter, 'name') : null;
    if (submitterName) {
      pressed = Document.prototype.createElement.call(document, 'input');
      Element.prototype.setAttribute.call(pressed, 'type', 'hidden');
      Element.prototype.setAttribute.call(pressed, 'name', submitterName);
      Element.prototype.setAttribute.call(pressed, 'value', submitter.value);
      Node.prototype.appendChild.call(form, pressed);
    }
    try {
      HTMLFormElement.prototype.submit.call(form);
    } finally {
      if (pressed) Node.prototype.removeChild.call(form, pressed);
      for (const name of Object.keys(before)) setOrRemove(form, name, before[name]);
      for (const [name, value] of changed) Element.prototype.setAttribute.call(submitter, name, value);
    }
  };
  addEventListener('submit', (event) => {
    if (!event.isTrusted || event.defaultPrevented || !(event.target instanceof HTMLFormElement)) return;
    const form = event.target;
    const submitter = event.submitter;
    const holder = submitter && has(submitter, 'formtarget') ? submitter : form;
    const name = holder === form ? 'target' : 'formtarget';
    const target = has(holder, name) ? attribute(holder, name) : baseTarget();
    const keyword = target.trim().toLowerCase();
    if (own.has(keyword)) return;
    let sent = action.call(form);
    if (submitter && has(submitter, 'formaction')) {
      sent = (submitter instanceof HTMLButtonElement ? buttonAction : inputAction).call(submitter);
    }
    const address = new URL(sent, baseURI.call(document));
    if (address.origin !== location.origin) {
      if (!/^https?:$/.test(address.protocol) || frameNamed(target)) return;
      keepForTheController(form, submitter, address, keyword === '_blank' ? '_blank' : target);
      event.preventDefault();
      return;
    }
    if (keyword !== '_blank') {
      window.open('', target, 'popup,persistent');
      return;
    }
    const windowName = 'velomir-form-' + crypto.randomUUID();
    if (!window.open('about:blank', windowName, 'popup,persistent')) return;
    const before = attribute(holder, name);
    Element.prototype.setAttribute.call(holder, name, windowName);
    setTimeout(() => {
      if (before === null) Element.prototype.removeAttribute.call(holder, name);
      else Element.prototype.setAttribute.call(holder, name, before);
    }, 0);
  });
})();
)JS";
}

SetupCommands window_opening_commands() {
  return {
      {"Runtime.addBinding", {{"name", kOpeningBinding}, {"executionContextName", kOpeningWorld}}},
      {"Page.addScriptToEvaluateOnNewDocument", {{"source", new_window_link_script()}, {"worldName", kOpeningWorld}}},
      {"Page.addScriptToEvaluateOnNewDocument", {{"source", featureless_open_script()}}},
  };
}

bool open_menu_choice(ChromiumApp& app, const nlohmann::json& target_info) {
  if (string_field(target_info, "type") != "page" || !string_field(target_info, "openerId").empty()) return false;
  Result<url::Url> address = url::parse(string_field(target_info, "url"));
  if (!address || !url::is_http_or_https(*address)) return false;
  const auto now = std::chrono::steady_clock::now();
  for (const auto& core : app.all_windows()) {
    ChromiumWindow& window = chromium_window(*core);
    if (window.closed || !window.ready || !window.menu_target) continue;
    const MenuTarget menu = *window.menu_target;
    if (menu.address != address->href()) continue;
    // One choice is worth one window or hand-off: the menu is used up.
    window.menu_target.reset();
    if (now - menu.when > kMenuLife) return false;
    window.activation.menu_chosen(now);
    const NavigationHandler opener_rules = [&window](const url::Url& to) { return window.decide(to); };
    if (route_new_window(opener_rules, address->href()) == NewWindowRoute::kAppWindow) {
      open_from_menu(window, *address);
    } else {
      hand_off_new_window(window, *address);
    }
    return true;
  }
  return false;
}

void watch_new_window_links(ChromiumWindow& window, ScriptTarget& target) {
  window.subscribe_to(target, "Runtime.bindingCalled", [&window, &target](const nlohmann::json& params) {
    if (string_field(params, "name") == kOpeningBinding) take_link_report(window, target, params);
  });
}

}  // namespace velomir::shell::chromium
