#include "shell/chromium/page_failures.hpp"

#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/top_document_hold.hpp"

namespace velomir::shell::chromium {

namespace {

bool is_web_address(const std::string& address) {
  return address.rfind("http:", 0) == 0 || address.rfind("https:", 0) == 0;
}

// The fragment never reaches the network: two addresses are the same document's when
// they agree up to it.
bool same_document(const std::string& a, const std::string& b) {
  return a.substr(0, a.find('#')) == b.substr(0, b.find('#'));
}

// Whether the app took the failure (and the window now loads what it said).
bool recovered_by_app(ChromiumWindow& window, const PageFailure& failure) {
  if (!window.rules().app_recovers_failures || !window.page_failure) return false;
  std::optional<std::string> instead = window.page_failure(failure);
  if (!instead) return false;
  window.go_to(*instead);
  return true;
}

// As in the WebKit engine: a document that names no origin of its own never takes the
// place of a web page in a guarded window; the window goes back to the page it showed.
bool replaces_web_page_with_opaque_document(const ChromiumWindow& window, const std::string& address) {
  return window.rules().guarded_by_app && is_web_address(window.shown_top) &&
         (address.rfind("about:", 0) == 0 || address.rfind("data:", 0) == 0);
}

// The last page the rules admitted (its start page if none).
void back_to_admitted(ChromiumWindow& window) {
  window.go_to(window.admitted_top.empty() ? window.start_address : window.admitted_top);
}

// A document the rules were never asked about: they are asked now, and the window
// leaves one they don't admit for the last page they did.
bool admitted_after_the_fact(ChromiumWindow& window, const std::string& address, const url::Url& page) {
  if (same_document(address, window.admitted_top) || !is_web_address(address)) return true;
  if (window.decide(page) == NavigationDecision::kAdmit) {
    window.admitted_top = address.substr(0, address.find('#'));
    return true;
  }
  back_to_admitted(window);
  return false;
}

void shown(ChromiumWindow& window, const std::string& address, const url::Url& page) {
  window.shown_top = address;
  if (window.page_load) window.page_load(page);
}

// A top document the hold stopped at its start (no request of it came to the guard,
// and the rules don't let it through unasked): the window goes back to the page it
// showed. Chromium can't load it again: a blob goes with the page that made it.
void put_back_held(ChromiumWindow& window, const std::string& address) {
  if (replaces_web_page_with_opaque_document(window, address)) return window.go_to(window.shown_top);
  back_to_admitted(window);
}

void committed(ChromiumWindow& window, const std::shared_ptr<TopDocumentHold>& hold, const nlohmann::json& params) {
  const nlohmann::json& frame = object_field(params, "frame");
  // Frames' documents are their own business.
  if (frame.contains("parentId") || string_field(frame, "id") != window.target_id) return;
  const std::string unreachable = string_field(frame, "unreachableUrl");
  if (!unreachable.empty()) {
    // Chromium's error page for a load that failed. Refusals never get here: a refused
    // request is cancelled with the page left as it was.
    if (is_web_address(unreachable) && same_document(unreachable, window.admitted_top)) {
      (void)recovered_by_app(window, {PageFailure::Kind::kLoadFailed, unreachable});
    } else if (!is_web_address(unreachable)) {
      // An address without a request that Chromium couldn't load (a data: address it
      // can't decode, a blob that is gone) isn't the web app's outage: its page comes back.
      if (is_web_address(window.shown_top)) window.go_to(window.shown_top);
    }
    return;
  }
  const std::string address = string_field(frame, "url") + string_field(frame, "urlFragment");
  Result<url::Url> page = url::parse(address);
  if (page && was_held(*hold, address, *page)) return put_back_held(window, address);
  if (replaces_web_page_with_opaque_document(window, address)) {
    window.go_to(window.shown_top);
    return;
  }
  if (!page || !admitted_after_the_fact(window, address, *page)) return;
  shown(window, address, *page);
}

// A dead renderer leaves Chromium's "Aw, snap" page in the window.
void crashed(ChromiumWindow& window) {
  (void)recovered_by_app(window, {PageFailure::Kind::kProcessEnded,
                                  is_web_address(window.shown_top) ? window.shown_top : std::string()});
}

}  // namespace

void watch_page_failures(ChromiumWindow& window) {
  std::shared_ptr<TopDocumentHold> hold = hold_top_documents(window);
  window.subscribe("Page.frameNavigated",
                   [&window, hold](const nlohmann::json& params) { committed(window, hold, params); });
  window.subscribe("Inspector.targetCrashed", [&window](const nlohmann::json&) { crashed(window); });
}

}  // namespace velomir::shell::chromium
