/*
 * Answers the same question twice: in C++ about a parsed address, and as JavaScript text that a
 * page's isolated world runs on `location.href`. The two tests must stay in step, since the script
 * does the stopping while the C++ answer tells the controller what was stopped.
 */
#include "shell/chromium/top_document_hold_rule.hpp"

#include <nlohmann/json.hpp>

#include "url/url_kinds.hpp"

namespace velomir::shell::chromium {

bool is_held_at_top(const std::string& text, const url::Url& address, const HoldExceptions& exceptions) {
  // Compared as whole text and before the schemes: when the window's first page is a data:
  // address, the last line would hold it.
  if (text == exceptions.blank_page) return false;
  if (address.scheme == "about") return !url::is_about_blank(address);
  if (address.scheme == "blob") return exceptions.blob_origins.count(address.origin().serialize()) == 0;
  return address.scheme == "filesystem" || address.scheme == "data";
}

// The rule above, as the world asks it of the document's own address. A document it
// holds is stopped before the parser has read anything of it, so nothing of the page
// runs: no script, no handler, no refresh.
std::string top_document_hold_script(const HoldExceptions& exceptions) {
  // The exceptions go in as JSON, which escapes quotes and backslashes and turns the set into an
  // array. In the navigate listener, a payload of `@@` after `;base64,` makes atob throw and the
  // navigation is cancelled; `data:text/html,hi` has no base64 mark and goes on.
  return R"JS((() => {
  if (window !== window.top) return;
  const own = )JS" +
         nlohmann::json(exceptions.blank_page).dump() + R"JS(;
  const blobs = new Set()JS" + nlohmann::json(exceptions.blob_origins).dump() + R"JS();
  const held = (address) => {
    if (address === own) return false;
    let url;
    try { url = new URL(address); } catch (error) { return false; }
    if (url.protocol === 'about:') return url.pathname !== 'blank';
    if (url.protocol === 'blob:') return !blobs.has(url.origin);
    return url.protocol === 'filesystem:' || url.protocol === 'data:';
  };
  if (held(location.href)) {
    window.stop();
    return;
  }
  // Chromium shows its error page in place of the page for a data: address whose
  // base64 it can't decode (one it can is a download, or a page Chromium refuses by
  // itself): such a navigation is cancelled before it leaves the page. Decoded as
  // Chromium does: percent-escapes first, then base64 that forgives whitespace.
  if (typeof navigation !== 'object' || navigation === null) return;
  const decodes = (address) => {
    const comma = address.indexOf(',');
    if (comma < 0) return false;
    if (!/;[ \t\n\f\r]*base64[ \t\n\f\r]*$/i.test(address.slice('data:'.length, comma))) return true;
    const body = address.slice(comma + 1).split('#')[0].replace(/%([0-9a-fA-F]{2})/g,
        (escape, hex) => String.fromCharCode(parseInt(hex, 16)));
    try {
      atob(body);
      return true;
    } catch (error) {
      return false;
    }
  };
  navigation.addEventListener('navigate', (event) => {
    const to = event.destination.url;
    if (to.startsWith('data:') && event.cancelable && !event.destination.sameDocument &&
        event.downloadRequest === null && !decodes(to)) {
      event.preventDefault();
    }
  });
})();
)JS";
}

}  // namespace velomir::shell::chromium
