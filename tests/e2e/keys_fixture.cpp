/*
 * Serves a small two-page web app from a test server, starts velomir against it and lets tests
 * press real keys through xdotool. Evidence travels one way: the page script posts JSON to the
 * server, and the helpers here filter that growing log by kind, page and starting position.
 * Waiting helpers therefore poll the log, often from a count taken before the action. window_ and
 * app_ hold the running instance, and stop() empties both so that launch() can fill them again.
 */
#include "tests/e2e/keys_fixture.hpp"

#include <httplib.h>

namespace velomir::e2e {

using nlohmann::json;

// The load count lives in sessionStorage under the page's path, so it survives a reload and each
// page counts separately. While keeping, the page claims Escape, function keys and anything with
// Ctrl or Alt: Ctrl+F is reported as "own" with key "ctrl+f", and Escape gives both "escape" and
// "own". F9 is left out so that window_reaches() still works then, and plain "k" so that keeping
// can be switched off.
const char kKeysPageScript[] = R"JS(
const loads = Number(sessionStorage.getItem(location.pathname) || 0) + 1;
sessionStorage.setItem(location.pathname, String(loads));
let sequence = 0;
function report(kind, fields) {
  fetch('/report', {method: 'POST', body: JSON.stringify(Object.assign({kind: kind,
      page: location.pathname, loads: loads, width: window.innerWidth, sequence: ++sequence},
      fields || {}))});
}
window.print = () => report('print');
let width = window.innerWidth;
setInterval(() => {
  if (window.innerWidth !== width) { width = window.innerWidth; report('width'); }
}, 50);
addEventListener('pageshow', () => report('show'));
// Where the selection starts, in characters from the start of the page's text: the
// find bar selects each match it moves to.
document.addEventListener('selectionchange', () => {
  const selection = getSelection();
  if (!selection.rangeCount || selection.isCollapsed) return;
  const range = document.createRange();
  range.setStart(document.body, 0);
  range.setEnd(selection.getRangeAt(0).startContainer, selection.getRangeAt(0).startOffset);
  report('selection', {text: selection.toString(), at: range.toString().length});
});
function described(event) {
  return (event.ctrlKey ? 'ctrl+' : '') + (event.shiftKey ? 'shift+' : '') +
      (event.altKey ? 'alt+' : '') + event.key;
}
let keep = false;
addEventListener('keydown', (event) => {
  if (event.key === 'F9') report('key');
  if (event.key === 'Escape') report('escape');
  if (event.key === 'n') location.href = '/app/second.html';
  if (event.key === 'k') { keep = !keep; report(keep ? 'keep' : 'release'); }
  if (event.key === 'z') report('zoom');
  const modifier = ['Control', 'Shift', 'Alt', 'Meta'].includes(event.key);
  const mine = !modifier && (event.ctrlKey || event.altKey || event.key === 'Escape' ||
      (/^F[0-9]+$/.test(event.key) && event.key !== 'F9'));
  if (keep && mine) { event.preventDefault(); report('own', {key: described(event)}); }
});
)JS";

// `extra` comes after the keys script, so its own scripts can call report().
std::string keys_page(const std::string& title, const std::string& extra) {
  return "<!doctype html><html><head><meta charset=utf-8><title>" + title +
         "</title></head><body style='height:4000px'><p>" + title + "</p>" +
         "<p>Een doelpunt, nog een Doelpunt en het winnende doelpunt.</p><script>" +
         kKeysPageScript + "</script>" + extra + "</body></html>";
}

void KeysFixture::SetUp() {
  server_.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  // The handlers run after SetUp() has returned, so each keeps its own copy of this local.
  const std::string extra = page_extra();
  server_.http().Get("/app/", [extra](const httplib::Request&, httplib::Response& response) {
    response.set_content(keys_page("first", extra), "text/html");
  });
  server_.http().Get("/app/second.html",
                     [extra](const httplib::Request&, httplib::Response& response) {
                       response.set_content(keys_page("second", extra), "text/html");
                     });
  // A test's pages are registered before the server starts and velomir makes its first request.
  add_pages();
  server_.start();
  launch();
}

void KeysFixture::TearDown() {
  if (!window_.empty()) desktop_.close_window(window_);
  if (app_) app_->wait(10s);
}

void KeysFixture::launch() {
  // Counted before the start, so that after a restart the previous run's "show" reports can't
  // satisfy the wait below.
  const std::size_t before = report_count();
  Environment environment = app_environment();
  environment["VELOMIR_SERVER"] = server_.origin();
  app_ = desktop_.launch_velomir(environment);
  std::optional<std::string> window = desktop_.find_app_window(20s);
  ASSERT_TRUE(window) << app_->stderr_text();
  window_ = *window;
  ASSERT_TRUE(eventually([&] {
    for (const json& show : reports("show", before)) {
      if (show["page"] == "/app/") return true;
    }
    return false;
  }, 30s)) << all_reports();
  ASSERT_TRUE(window_reaches("/app/")) << all_reports();
}

void KeysFixture::stop() {
  desktop_.close_window(window_);
  // Cleared before the exit check: if that check fails, TearDown() still waits for the process but
  // doesn't try to close the window a second time.
  window_.clear();
  ASSERT_EQ(app_->wait(15s), std::optional<int>(0)) << app_->stderr_text();
  app_.reset();
}

void KeysFixture::restart() {
  stop();
  // A failed ASSERT in stop() only returns from stop(), so it has to be checked here before
  // launching again.
  if (HasFatalFailure()) return;
  launch();
}

// `from` is a position in the log of all kinds, as report_count() gives it, not a position among
// the matches. Matches keep the order in which the server lists them.
std::vector<json> KeysFixture::reports(const std::string& kind, std::size_t from) const {
  std::vector<json> out;
  std::vector<std::string> bodies = server_.reports();
  for (std::size_t i = from; i < bodies.size(); ++i) {
    // With exceptions off, a body that isn't JSON becomes a discarded value, which is_object()
    // then skips.
    json report = json::parse(bodies[i], nullptr, false);
    if (report.is_object() && report.value("kind", "") == kind) out.push_back(report);
  }
  return out;
}

std::optional<json> KeysFixture::last(const std::string& kind, const std::string& page) const {
  auto all = reports(kind);
  for (auto report = all.rbegin(); report != all.rend(); ++report) {
    if ((*report)["page"] == page) return *report;
  }
  return std::nullopt;
}

std::string KeysFixture::all_reports() const {
  std::string out;
  for (const std::string& body : server_.reports()) out += body + "\n";
  for (const auto& request : server_.requests()) out += request.method + " " + request.path + "\n";
  return out + (app_ ? app_->stderr_text() : "");
}

void KeysFixture::press(const std::string& keys) {
  // --sync waits for the focus to arrive; without it the key could go to another window.
  desktop_.xdotool({"windowfocus", "--sync", window_});
  desktop_.xdotool({"key", "--clearmodifiers", keys});
}

// A page's scripts can run, and report, before the window has taken in that the page
// replaced the previous one; a key pressed then would act on the page before. Pressing
// F9 until this page reports it shows that the window's input goes to this page. (A key
// that no page took can come back from the engine much later, to whatever has the
// keyboard then, the find bar's entry say: F9 types nothing there.)
bool KeysFixture::window_reaches(const std::string& page) {
  // Only a rise in this page's own count is proof: with 3 earlier F9 reports from it, a fourth is
  // needed. Several presses may be made, so tests can't rely on an exact number of "key" reports.
  std::size_t before = 0;
  for (const json& report : reports("key")) before += report["page"] == page;
  return eventually([&] {
    press("F9");
    std::size_t now = 0;
    for (const json& report : reports("key")) now += report["page"] == page;
    return now > before;
  }, 30s, 2s);
}

std::optional<json> KeysFixture::press_and_wait(const std::string& keys, const std::string& kind) {
  // Counted before the press, so a report that arrives at once isn't missed. The first later one
  // of the kind is returned, from whichever page, or nullopt after 15 seconds.
  const std::size_t before = report_count();
  press(keys);
  std::optional<json> found;
  eventually([&] {
    auto after = reports(kind, before);
    if (!after.empty()) found = after.front();
    return found.has_value();
  }, 15s);
  return found;
}

void KeysFixture::wheel(const std::string& modifier, const std::string& button) {
  desktop_.xdotool({"windowfocus", "--sync", window_});
  // Wheel clicks go to what is under the pointer, so it is first moved to a point inside the
  // window.
  desktop_.xdotool({"mousemove", "--window", window_, "400", "300"});
  if (!modifier.empty()) desktop_.xdotool({"keydown", modifier});
  desktop_.xdotool({"click", button});
  // Without this release the modifier would stay down and change later keys and clicks.
  if (!modifier.empty()) desktop_.xdotool({"keyup", modifier});
}

std::string KeysFixture::window_picture() const {
  auto look = [&] { return run({fixture_binary("x11-window-picture"), window_}, desktop_.environment()); };
  std::string picture = look();
  eventually([&] {
    std::string again = look();
    // After the swap `picture` holds the newest look and `again` the one before. Looks A, B, B
    // fail on A against B, then succeed on B against B. If the window never settles, the latest
    // look is returned after 10 seconds.
    std::swap(again, picture);
    return again == picture;
  }, 10s);
  return picture;
}

int KeysFixture::width() const {
  // The script reports "width" only on a change, so until the first zoom the width comes from the
  // "show" report that launch() waited for.
  return last("width", "/app/") ? (*last("width", "/app/"))["width"].get<int>()
                                : (*last("show", "/app/"))["width"].get<int>();
}

bool KeysFixture::width_becomes(const std::function<bool(int)>& wanted) const {
  // The width is read afresh on each try, since the page notices a change only at its next 50 ms
  // check.
  return eventually([&] { return wanted(width()); }, 15s);
}

}  // namespace velomir::e2e
