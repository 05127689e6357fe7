// The window's keys, pressed with xdotool on a virtual display against the real
// velomir: reload, zoom (keys and Ctrl with the wheel), back and forward, print.
#include <gtest/gtest.h>

#include <set>

#include <glib.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;

// Both pages of the web app report to the server, each report numbered in the order
// the page made it: every time they are shown (with a per-tab load count, so a reload
// is told apart from a first load), every change of their width in CSS pixels (which
// is how zoom shows from inside a page), print() calls, and every F9 pressed. "n" takes
// the first page to the second, so there is history to go back in. "k" toggles the
// page trying to keep Ctrl+P for itself, as a web editor with its own print dialog
// would.
constexpr char kPageScript[] = R"JS(
const loads = Number(sessionStorage.getItem(location.pathname) || 0) + 1;
sessionStorage.setItem(location.pathname, String(loads));
let sequence = 0;
function report(kind) {
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: kind, page: location.pathname,
      loads: loads, width: window.innerWidth, sequence: ++sequence})});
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
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'selection', page: location.pathname,
      text: selection.toString(), at: range.toString().length, sequence: ++sequence})});
});
let keepPrintKey = false;
addEventListener('keydown', (event) => {
  if (event.key === 'F9') report('key');
  if (event.key === 'Escape') report('escape');
  if (event.key === 'n') location.href = '/app/second.html';
  if (event.key === 'k') { keepPrintKey = !keepPrintKey; report(keepPrintKey ? 'keep' : 'release'); }
  if (keepPrintKey && event.ctrlKey && event.key === 'p') { event.preventDefault(); report('own-print'); }
});
)JS";

std::string page(const std::string& title) {
  return "<!doctype html><html><head><meta charset=utf-8><title>" + title +
         "</title></head><body style='height:4000px'><p>" + title + "</p>" +
         "<p>Een doelpunt, nog een Doelpunt en het winnende doelpunt.</p><script>" +
         kPageScript + "</script></body></html>";
}

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{}", "application/json");
    });
    server_.http().Get("/app/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(page("first"), "text/html");
    });
    server_.http().Get("/app/second.html", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(page("second"), "text/html");
    });
    server_.start();
    app_ = desktop_.launch_velomir({{"VELOMIR_SERVER", server_.origin()}});
    std::optional<std::string> window = desktop_.find_window("VeloMir", 20s);
    ASSERT_TRUE(window) << app_->stderr_text();
    window_ = *window;
    ASSERT_TRUE(eventually([&] { return last("show", "/app/").has_value(); }, 30s))
        << app_->stderr_text();
    ASSERT_TRUE(window_reaches("/app/")) << all_reports();
  }

  void TearDown() override {
    if (!window_.empty()) desktop_.close_window(window_);
    if (app_) app_->wait(10s);
  }

  std::vector<json> reports(const std::string& kind) const {
    std::vector<json> out;
    for (const std::string& body : server_.reports()) {
      json report = json::parse(body, nullptr, false);
      if (report.is_object() && report.value("kind", "") == kind) out.push_back(report);
    }
    return out;
  }

  std::optional<json> last(const std::string& kind, const std::string& page) const {
    auto all = reports(kind);
    for (auto report = all.rbegin(); report != all.rend(); ++report) {
      if ((*report)["page"] == page) return *report;
    }
    return std::nullopt;
  }

  std::string all_reports() const {
    std::string out;
    for (const std::string& body : server_.reports()) out += body + "\n";
    for (const auto& request : server_.requests()) out += request.method + " " + request.path + "\n";
    return out + app_->stderr_text();
  }

  // Keys go to whichever window has the focus: give it to ours first.
  void press(const std::string& keys) {
    desktop_.xdotool({"windowfocus", "--sync", window_});
    desktop_.xdotool({"key", "--clearmodifiers", keys});
  }

  // A page's scripts can run, and report, before the window has taken in that the page
  // replaced the previous one; a key pressed then would act on the page before. Pressing
  // F9 until this page reports it shows that the window's input goes to this page. (A
  // key that no page took can come back from the engine much later, to whatever has
  // the keyboard then, the find bar's entry say: F9 types nothing there.)
  bool window_reaches(const std::string& page) {
    std::size_t before = 0;
    for (const json& report : reports("key")) before += report["page"] == page;
    return eventually([&] {
      press("F9");
      std::size_t now = 0;
      for (const json& report : reports("key")) now += report["page"] == page;
      return now > before;
    }, 30s, 2s);
  }

  // One wheel click (4 up, 5 down) over the page, with `modifier` held if not empty.
  void wheel(const std::string& modifier, const std::string& button) {
    desktop_.xdotool({"windowfocus", "--sync", window_});
    desktop_.xdotool({"mousemove", "--window", window_, "400", "300"});
    if (!modifier.empty()) desktop_.xdotool({"keydown", modifier});
    desktop_.xdotool({"click", button});
    if (!modifier.empty()) desktop_.xdotool({"keyup", modifier});
  }

  int width() const { return last("width", "/app/") ? (*last("width", "/app/"))["width"].get<int>()
                                                     : (*last("show", "/app/"))["width"].get<int>(); }

  bool width_becomes(const std::function<bool(int)>& wanted) const {
    return eventually([&] { return wanted(width()); }, 15s);
  }

  Desktop desktop_;
  TestServer server_;
  std::unique_ptr<Process> app_;
  std::string window_;
};

TEST_F(Keys, ReloadKeysLoadThePageAgain) {
  int loads = (*last("show", "/app/"))["loads"];
  for (const char* keys : {"ctrl+r", "F5"}) {
    SCOPED_TRACE(keys);
    press(keys);
    ASSERT_TRUE(eventually([&] { return (*last("show", "/app/"))["loads"] >= loads + 1; }, 15s))
        << all_reports();
    ASSERT_EQ((*last("show", "/app/"))["loads"], loads + 1) << all_reports();
    ++loads;
    ASSERT_TRUE(window_reaches("/app/")) << all_reports();
  }
  EXPECT_EQ(reports("show").size(), static_cast<std::size_t>(loads));
}

TEST_F(Keys, ZoomKeysAndWheelChangeThePageZoom) {
  const int normal = width();
  ASSERT_GT(normal, 0);
  // Zoomed in, a CSS pixel takes more screen pixels, so the page gets narrower.
  struct Step {
    std::function<void()> act;
    std::function<bool(int)> expect;
    const char* what;
  };
  const std::vector<Step> steps{
      {[&] { press("ctrl+plus"); }, [&](int w) { return w < normal; }, "ctrl+plus zooms in"},
      {[&] { press("ctrl+0"); }, [&](int w) { return w == normal; }, "ctrl+0 resets"},
      {[&] { press("ctrl+minus"); }, [&](int w) { return w > normal; }, "ctrl+minus zooms out"},
      {[&] { press("ctrl+equal"); }, [&](int w) { return w == normal; }, "ctrl+equal zooms in"},
      {[&] { wheel("ctrl", "4"); }, [&](int w) { return w < normal; }, "ctrl+wheel up zooms in"},
      {[&] { wheel("ctrl", "5"); }, [&](int w) { return w == normal; }, "ctrl+wheel down zooms out"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    ASSERT_TRUE(width_becomes(step.expect)) << "width " << width() << ", normal " << normal;
  }
  // The wheel alone scrolls; it does not zoom.
  wheel("", "5");
  press("ctrl+plus");
  ASSERT_TRUE(width_becomes([&](int w) { return w < normal; }));
  EXPECT_EQ(reports("width").size(), steps.size() + 1);
}

TEST_F(Keys, AltLeftAndRightWalkTheHistory) {
  press("n");
  ASSERT_TRUE(eventually([&] { return last("show", "/app/second.html").has_value(); }, 15s));
  ASSERT_TRUE(window_reaches("/app/second.html")) << all_reports();
  std::size_t shown = reports("show").size();

  press("alt+Left");
  ASSERT_TRUE(eventually([&] { return reports("show").size() >= shown + 1; }, 15s)) << all_reports();
  ASSERT_EQ(reports("show").size(), shown + 1) << all_reports();
  EXPECT_EQ(reports("show").back()["page"], "/app/");

  press("alt+Right");
  ASSERT_TRUE(eventually([&] { return reports("show").size() >= shown + 2; }, 15s)) << all_reports();
  ASSERT_EQ(reports("show").size(), shown + 2) << all_reports();
  EXPECT_EQ(reports("show").back()["page"], "/app/second.html");
}

TEST_F(Keys, CtrlPCallsThePagesPrint) {
  press("ctrl+p");
  ASSERT_TRUE(eventually([&] { return !reports("print").empty(); }, 15s));
  EXPECT_EQ(reports("print").front()["page"], "/app/");
}

// The keys are the window's: a page that would keep Ctrl+P for itself never sees it,
// and the key prints all the same.
TEST_F(Keys, TheKeysAreTheWindowsNotThePages) {
  press("k");
  ASSERT_TRUE(eventually([&] { return !reports("keep").empty(); }, 15s)) << all_reports();
  press("ctrl+p");
  ASSERT_TRUE(eventually([&] { return !reports("print").empty(); }, 15s)) << all_reports();
  // The page reports each key in the order it gets them: once "k" has come through
  // again, a Ctrl+P that reached the page would have been reported before it.
  press("k");
  ASSERT_TRUE(eventually([&] { return !reports("release").empty(); }, 15s)) << all_reports();
  EXPECT_TRUE(reports("own-print").empty()) << all_reports();
  EXPECT_EQ(reports("print").size(), 1u) << all_reports();
}

// Ctrl+F opens the find bar and takes the keyboard: what is typed searches the page,
// Enter steps through the three matches and round again, Shift+Enter steps back,
// Escape closes the bar and gives the keyboard back to the page.
TEST_F(Keys, CtrlFFindsInThePageAndEscapeClosesTheBar) {
  press("ctrl+f");
  desktop_.xdotool({"key", "--delay", "50", "d", "o", "e", "l", "p", "u", "n", "t"});
  // On a busy machine the bar may search while the word is half typed; what counts is
  // what it selects for the whole word.
  auto matches = [&] {
    std::vector<json> found;
    for (json& selection : reports("selection")) {
      std::string text = selection["text"];
      if (g_ascii_strcasecmp(text.c_str(), "doelpunt") == 0) found.push_back(std::move(selection));
    }
    return found;
  };
  ASSERT_TRUE(eventually([&] { return !matches().empty(); }, 15s)) << all_reports();
  for (int step = 1; step <= 3; ++step) {
    press("Return");
    ASSERT_TRUE(eventually([&] { return matches().size() >= 1u + step; }, 15s)) << all_reports();
  }
  auto selections = matches();
  ASSERT_EQ(selections.size(), 4u) << all_reports();
  std::set<int> places;
  for (const json& selection : selections) places.insert(selection["at"].get<int>());
  EXPECT_EQ(places.size(), 3u) << all_reports();                    // three matches...
  EXPECT_EQ(selections[3]["at"], selections[0]["at"]) << all_reports();  // ...and round again
  // Shift+Enter goes back, round the start to the last match.
  press("shift+Return");
  ASSERT_TRUE(eventually([&] { return matches().size() >= 5u; }, 15s)) << all_reports();
  EXPECT_EQ(matches()[4]["at"], selections[2]["at"]) << all_reports();

  // The bar's Escape is the window's: the page does not see it, but sees the next one.
  press("Escape");
  ASSERT_TRUE(window_reaches("/app/")) << all_reports();
  press("Escape");
  ASSERT_TRUE(eventually([&] { return !reports("escape").empty(); }, 15s)) << all_reports();
  EXPECT_EQ(reports("escape").size(), 1u) << all_reports();
}

TEST_F(Keys, CtrlWAndCtrlQCloseTheWindow) {
  press("ctrl+w");
  EXPECT_EQ(app_->wait(15s), std::optional<int>(0)) << app_->stderr_text();
  window_.clear();

  app_ = desktop_.launch_velomir({{"VELOMIR_SERVER", server_.origin()}});
  std::optional<std::string> window = desktop_.find_window("VeloMir", 20s);
  ASSERT_TRUE(window) << app_->stderr_text();
  window_ = *window;
  press("ctrl+q");
  EXPECT_EQ(app_->wait(15s), std::optional<int>(0)) << app_->stderr_text();
  window_.clear();
}

// Full screen is a request to the window manager.
class KeysWithWindowManager : public Keys {
 protected:
  void SetUp() override {
    ASSERT_FALSE(manager_.failure()) << *manager_.failure();
    Keys::SetUp();
  }

  bool full_screen() const {
    return desktop_.window_property(window_, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") !=
           std::string::npos;
  }

  WindowManager manager_{desktop_};
};

TEST_F(KeysWithWindowManager, F11TogglesFullScreenAndEscapeLeavesIt) {
  ASSERT_FALSE(full_screen());
  press("F11");
  ASSERT_TRUE(eventually([&] { return full_screen(); }, 15s));
  press("F11");
  ASSERT_TRUE(eventually([&] { return !full_screen(); }, 15s));
  press("F11");
  ASSERT_TRUE(eventually([&] { return full_screen(); }, 15s));
  press("Escape");
  ASSERT_TRUE(eventually([&] { return !full_screen(); }, 15s));
  // Escape is the page's again once there is nothing of the window's to leave: the
  // page sees the second one only.
  press("Escape");
  ASSERT_TRUE(eventually([&] { return !reports("escape").empty(); }, 15s)) << all_reports();
  EXPECT_EQ(reports("escape").size(), 1u) << all_reports();
  EXPECT_FALSE(full_screen());
}

}  // namespace
}  // namespace velomir::e2e
