#include "shell/chromium/top_document_hold_rule.hpp"

#include <nlohmann/json.hpp>

#include "url/url_kinds.hpp"

namespace velomir::shell::chromium {

bool is_held_at_top(const std::string& text, const url::Url& address, const HoldExceptions& exceptions) {
  if (text == exceptions.blank_page) return false;
  if (address.scheme == "about") return !url::is_about_blank(address);
  if (address.scheme == "blob") return exceptions.blob_origins.count(address.origin().serialize()) == 0;
  return address.scheme == "filesystem" || address.scheme == "data";
}

// The rule above, as the world asks it of the document's own address. A document it
// holds is stopped before the parser has read anything of it, so nothing of the page
// runs: no script, no handler, no refresh.
std::string top_document_hold_script(const HoldExceptions& exceptions) {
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
  // Chromium shows its error page in place of the page for a data: address it can't
  // decode; one it can becomes a download or is refused by Chromium itself. Decoding
  // it here first keeps the page as it was for the one and starts the others again.
  if (typeof navigation !== 'object' || navigation === null) return;
  let passing = '';
  navigation.addEventListener('navigate', (event) => {
    const to = event.destination.url;
    if (!to.startsWith('data:') || event.destination.sameDocument || !event.cancelable ||
        event.downloadRequest !== null || event.formData !== null) return;
    if (to === passing) {
      passing = '';
      return;
    }
    event.preventDefault();
    const replace = event.navigationType === 'replace';
    fetch(to).then((answer) => answer.arrayBuffer()).then(() => {
      passing = to;
      if (replace) location.replace(to); else location.assign(to);
    }, () => {});
  });
})();
)JS";
}

}  // namespace velomir::shell::chromium
