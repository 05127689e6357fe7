// A VeloMir server for end-to-end tests: /api/config answers so that connect succeeds,
// and /app/ serves a page of the test's own.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tests/e2e/harness.hpp"

namespace velomir::e2e {

// Script helpers every test page gets: call(command, args) settles to
// {ok, value}, and report(value) POSTs JSON to the page's own /report.
inline constexpr const char* kPageHelpers = R"JS(
async function call(command, args) {
  try { return { ok: true, value: await window.__VELOMIR__.invoke(command, args) }; }
  catch (error) { return { ok: false, value: error }; }
}
function report(value) {
  return fetch('/report', { method: 'POST', body: JSON.stringify(value) });
}
)JS";

// pageOnScreen, which every test page gets too (the note pages and the scripted web app
// as well): a promise that settles once the page's first frame is on the screen (its
// first paint, presented). Until then Chromium sends a click to the page the window
// showed before, where it is lost; so a page tells the test it is ready for a click only
// once pageOnScreen has settled, and it paints something of its own (text, an image, a
// colour) for that.
inline constexpr const char* kPageOnScreen = R"JS(
const pageOnScreen = new Promise((resolve) => {
  if (!PerformanceObserver.supportedEntryTypes.includes('paint')) return resolve();
  new PerformanceObserver((list, observer) => { observer.disconnect(); resolve(); })
      .observe({ type: 'paint', buffered: true });
});
)JS";

// Serves `body_html` at /app/ (with the helpers above in a script before it) and
// `config_json` at /api/config, then starts the server.
void serve_web_app(TestServer& server, const std::string& body_html,
                   const std::string& config_json = "{}");

// The latest report POSTed to `server` that is a JSON object with member `key`,
// waiting up to `timeout` for one; nullopt when none came.
std::optional<nlohmann::json> find_report(const TestServer& server, const std::string& key,
                                          std::chrono::milliseconds timeout);

// A page with the helpers and body_html.
std::string test_page(const std::string& body_html);

}  // namespace velomir::e2e
