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

void take_link_report(ChromiumWindow& window, ScriptTarget& target, const nlohmann::json& params) {
  auto id = params.find("executionContextId");
  if (id == params.end() || !id->is_number_integer()) return;
  const ExecutionContext* context = target.contexts.find(id->get<std::int64_t>());
  // The binding lives in the link world only; anything else calling it is ignored.
  if (!context || context->is_default || context->world_name != kOpeningWorld) return;
  const std::string payload = string_field(params, "payload");
  const nlohmann::json report = nlohmann::json::parse(payload, nullptr, false);
  if (report.is_object() && report.contains("menu")) return take_menu_report(window, report);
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
  // its own for the moment it is sent. A form for another site is left to Chromium,
  // whose window for it never loads, and goes to the desktop by the rules.
  const getter = (type, name) => Object.getOwnPropertyDescriptor(type.prototype, name).get;
  const action = getter(HTMLFormElement, 'action');
  const buttonAction = getter(HTMLButtonElement, 'formAction');
  const inputAction = getter(HTMLInputElement, 'formAction');
  const baseURI = getter(Node, 'baseURI');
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
    if (new URL(sent, baseURI.call(document)).origin !== location.origin) return;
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
