#include "shell/chromium/page_failures.hpp"

#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/json_fields.hpp"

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

// A document the rules were never asked about: they are asked now, and the window
// leaves one they don't admit for the last page they did (its start page if none).
bool admitted_after_the_fact(ChromiumWindow& window, const std::string& address, const url::Url& page) {
  if (same_document(address, window.admitted_top) || (!is_web_address(address) && page.scheme != "blob")) return true;
  if (window.decide(page) == NavigationDecision::kAdmit) {
    window.admitted_top = address.substr(0, address.find('#'));
    return true;
  }
  window.go_to(window.admitted_top.empty() ? window.start_address : window.admitted_top);
  return false;
}

void committed(ChromiumWindow& window, const nlohmann::json& params) {
  const nlohmann::json& frame = object_field(params, "frame");
  // Frames' documents are their own business.
  if (frame.contains("parentId") || string_field(frame, "id") != window.target_id) return;
  const std::string unreachable = string_field(frame, "unreachableUrl");
  if (!unreachable.empty()) {
    // Chromium's error page for a load that failed. Refusals never get here: a refused
    // request is cancelled with the page left as it was.
    if (is_web_address(unreachable) && same_document(unreachable, window.admitted_top)) {
      (void)recovered_by_app(window, {PageFailure::Kind::kLoadFailed, unreachable});
    }
    return;
  }
  const std::string address = string_field(frame, "url") + string_field(frame, "urlFragment");
  if (replaces_web_page_with_opaque_document(window, address)) {
    window.go_to(window.shown_top);
    return;
  }
  Result<url::Url> page = url::parse(address);
  if (!page || !admitted_after_the_fact(window, address, *page)) return;
  window.shown_top = address;
  if (window.page_load) window.page_load(*page);
}

// A dead renderer leaves Chromium's "Aw, snap" page in the window.
void crashed(ChromiumWindow& window) {
  (void)recovered_by_app(window, {PageFailure::Kind::kProcessEnded,
                                  is_web_address(window.shown_top) ? window.shown_top : std::string()});
}

}  // namespace

void watch_page_failures(ChromiumWindow& window) {
  window.subscribe("Page.frameNavigated", [&window](const nlohmann::json& params) { committed(window, params); });
  window.subscribe("Inspector.targetCrashed", [&window](const nlohmann::json&) { crashed(window); });
}

}  // namespace velomir::shell::chromium
