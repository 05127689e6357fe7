// App windows on the Chromium engine, end to end: the real velomir on the system's
// Chromium under Xvfb, the web app from a server on 127.0.0.1. A click in the top
// document opens one app window (a popup with window features, a window of its own for a
// link to a new window or window.open without features), always one of Chromium's popup
// windows, never a tabbed browser window with its address bar; no click opens nothing;
// a window opened under a name takes the next press to that name; another site's goes
// to the desktop once per press; a form to a new window of the sign-in server opens one
// app window per press; opener and postMessage work both ways, on another site
// too; an app window closes alone, and "main" still ends the app; Chromium's right-click
// menu opens a link the app's way. Every wait is on a page's report, a server's log or
// an X window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/test_support/local_http_server.hpp"
#include "app/test_support/test_certificates.hpp"
#include "config/app_config.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using Json = nlohmann::json;

// The visible X windows of the desktop entry's class: Chromium's windows of VeloMir's.
std::vector<std::string> chromium_windows(const Desktop& desktop) {
  std::istringstream lines(desktop.xdotool({"search", "--onlyvisible", "--class", std::string(config::kIdentifier)}));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

// The shown top-level X windows without a name or class: Chromium's menus (override
// redirect, so xdotool's search doesn't see them).
std::vector<std::string> shown_menus(const Desktop& desktop) {
  const std::string command = "d=" + desktop.display() + "; for w in $(xwininfo -display $d -root -children | "
                              "awk '/\\(has no name\\): \\(\\)/ && $5 !~ /^1x1/ {print $1}'); do "
                              "xwininfo -display $d -id $w | grep -q IsViewable && echo $w; done";
  std::vector<std::string> ids;
  if (FILE* out = popen(command.c_str(), "r")) {
    char line[64];
    while (fgets(line, sizeof line, out)) ids.emplace_back(line);
    pclose(out);
  }
  return ids;
}

std::vector<Json> reports_with(const TestServer& server, const std::string& key) {
  std::vector<Json> found;
  for (const std::string& text : server.reports()) {
    Json report = Json::parse(text, nullptr, false);
    if (report.is_object() && report.contains(key)) found.push_back(std::move(report));
  }
  return found;
}

// The n-th 50-pixel block of a page: the places the test clicks.
std::string block(const std::string& id, const std::string& attributes = "href=\"#\"") {
  return "<a id=\"" + id + "\" style=\"display:block;height:50px;width:600px\" " + attributes + ">" + id + "</a>";
}

// A form filling one block: its hidden fields and a button, the form's and the button's
// attributes as given.
std::string form_block(const std::string& attributes, const std::string& fields,
                       const std::string& button_attributes = "") {
  std::string html = "<form style=\"margin:0\" " + attributes + ">";
  std::istringstream pairs(fields);
  for (std::string pair; std::getline(pairs, pair, '&');) {
    const std::size_t at = pair.find('=');
    html += "<input type=\"hidden\" name=\"" + pair.substr(0, at) + "\" value=\"" + pair.substr(at + 1) + "\">";
  }
  return html + "<button style=\"display:block;height:50px;width:600px;margin:0;padding:0;border:0\" " +
         button_attributes + ">form</button></form>";
}

// Says how it was opened and what its window shows around it: a tabbed browser window
// has its tool bar above the page (innerHeight < outerHeight); one of Chromium's popup
// windows is all page. It says its window's name and how many pages that window has
// loaded (its session storage is the window's own). It greets its opener, reports what
// it hears, closes itself when its address says so and its opener has answered, and its
// first block opens a popup of its own, its second a new window.
constexpr const char* kOpenedPage = R"(<a id="popup" href="#" style="display:block;height:50px;width:600px">popup</a>
<a id="window" href="#" target="_blank" style="display:block;height:50px;width:600px">window</a>
<script>
document.getElementById('window').href = '/app/child?of=' + location.search.slice(1);
document.getElementById('popup').addEventListener('click', (event) => {
  event.preventDefault();
  window.open('/app/popup?of=' + location.search.slice(1), '', 'width=400,height=300');
});
addEventListener('message', (event) => {
  report({ got: event.data, page: location.pathname + location.search }).finally(() => {
    if (location.search.includes('close')) window.close();
  });
});
const loads = Number(sessionStorage.getItem('loads') || 0) + 1;
sessionStorage.setItem('loads', String(loads));
addEventListener('load', () => report({
  opened: location.pathname + location.search, opener: window.opener !== null, inner: innerHeight,
  outer: outerHeight, name: window.name, loads }));
if (window.opener) window.opener.postMessage({ hello: location.pathname + location.search }, '*');
</script>)";

// "main" answers every greeting.
constexpr const char* kAnswering = R"(<script>
addEventListener('message', (event) => {
  report({ got: event.data, page: 'main' });
  if (event.data.hello && event.source) event.source.postMessage({ welcome: event.data.hello }, '*');
});
</script>)";

// "main" says when it has a click beside its blocks.
constexpr const char* kTakesClicks = R"(<script>
addEventListener('click', (event) => {
  if (event.isTrusted && event.clientX > 650) report({ takes_clicks: true });
});
</script>)";

class ChromiumAppWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path : {"/app/child", "/app/popup"}) {
      server.http().Get(path, [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        response.set_content(test_page(kOpenedPage), "text/html");
      });
    }
    server.http().Post("/app/child", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(posted_mutex);
      posted.push_back(request.body);
      response.set_content(test_page(kOpenedPage), "text/html");
    });
  }

  void launch(const std::string& body_html, const std::string& config_json = "{}") {
    serve_web_app(server, body_html + kAnswering + kTakesClicks + "<script>pageOnScreen.then(() => report({ main: 'loaded' }))</script>",
                  config_json);
    app = desktop.launch_velomir({{"VELOMIR_ENGINE", "chromium"}, {"VELOMIR_SERVER", server.origin()}});
    ASSERT_TRUE(find_report(server, "main", 40s)) << what_happened(*app, server);
    ASSERT_TRUE(eventually([&] { return chromium_windows(desktop).size() == 1; }, 10s));
    main_window = chromium_windows(desktop).front();
    // Chromium passes no input to a page it hasn't shown yet: a click beside the blocks,
    // again each second, until the page has one.
    ASSERT_TRUE(eventually([&] {
      desktop.xdotool({"mousemove", "--window", main_window, "700", "10", "click", "1"});
      return !reports_with(server, "takes_clicks").empty();
    }, 30s, 1s)) << what_happened(*app, server);
  }

  // Clicks block `n` of a window's page, the window raised first: this display has no
  // window manager, and a new window covers the others.
  // `button` 2 is the middle one; 0 is the keyboard: the block's link is given the focus
  // (pressed, and let go beside it: no click; a link that can't be dragged, or that
  // would be a drag) and Return is pressed, with `modifier`.
  void click_block(const std::string& window, int n, const std::string& modifier = "", int button = 1) {
    desktop.xdotool({"windowraise", window});
    if (button == 0) {
      // Keys go to the window with the X focus, which a closed window leaves to none.
      desktop.xdotool({"windowfocus", "--sync", window});
      desktop.xdotool({"mousemove", "--window", window, "100", std::to_string(25 + 50 * n), "mousedown", "1",
                       "mousemove", "--window", window, "700", std::to_string(25 + 50 * n), "mouseup", "1"});
      desktop.xdotool({"key", modifier.empty() ? "Return" : modifier + "+Return"});
      return;
    }
    std::vector<std::string> args{"mousemove", "--window", window, "100", std::to_string(25 + 50 * n)};
    if (!modifier.empty()) args.insert(args.end(), {"keydown", modifier});
    args.insert(args.end(), {"click", std::to_string(button)});
    if (!modifier.empty()) args.insert(args.end(), {"keyup", modifier});
    desktop.xdotool(args);
  }

  // Right-clicks block `n` of a window's page and, once Chromium's menu shows, chooses
  // its item with `keys` (Escape leaves it).
  void choose_in_menu(const std::string& window, int n, const std::vector<std::string>& keys) {
    desktop.xdotool({"windowraise", window});
    // Chromium shows its menu only in the window that has the keyboard.
    desktop.xdotool({"windowfocus", window});
    desktop.xdotool({"mousemove", "--window", window, "100", std::to_string(25 + 50 * n), "click", "3"});
    ASSERT_TRUE(eventually([&] { return !shown_menus(desktop).empty(); }, 20s)) << "no menu showed";
    std::vector<std::string> args{"key"};
    args.insert(args.end(), keys.begin(), keys.end());
    desktop.xdotool(args);
    ASSERT_TRUE(eventually([&] { return shown_menus(desktop).empty(); }, 20s)) << "the menu stayed";
  }

  // The windows there are now besides `known`, once there are `count` of them in all.
  std::vector<std::string> new_windows(const std::vector<std::string>& known, std::size_t count) {
    std::vector<std::string> fresh;
    eventually([&] {
      std::vector<std::string> ids = chromium_windows(desktop);
      if (ids.size() != count) return false;
      fresh.clear();
      for (const std::string& id : ids) {
        if (std::find(known.begin(), known.end(), id) == known.end()) fresh.push_back(id);
      }
      return true;
    }, 20s);
    return fresh;
  }

  std::vector<Json> opened(const std::string& page) const {
    std::vector<Json> found;
    for (Json& report : reports_with(server, "opened")) {
      if (report["opened"] == page) found.push_back(std::move(report));
    }
    return found;
  }

  bool heard(const std::string& page, const Json& message) const {
    for (const Json& got : reports_with(server, "got")) {
      if (got["page"] == page && got["got"] == message) return true;
    }
    return false;
  }

  std::vector<std::string> posted_bodies() {
    std::lock_guard lock(posted_mutex);
    return posted;
  }

  std::mutex posted_mutex;
  std::vector<std::string> posted;  // what forms sent
  Desktop desktop;
  TestServer server;
  std::unique_ptr<Process> app;
  std::string main_window;
};

// A sign-in as identity libraries do it: a blank popup opened inside the click, then
// sent to its page; the popup greets its opener, the opener answers, and the popup closes
// itself. On load, without a click, the page tries the same and gets nothing.
TEST_F(ChromiumAppWindows, APopupFromAClickTalksWithItsOpenerBothWaysAndClosesItself) {
  launch(block("login") + R"(<script>
document.getElementById('login').addEventListener('click', (event) => {
  event.preventDefault();
  const popup = window.open('', 'login', 'width=500,height=400');
  report({ clicked: popup !== null });
  if (popup) popup.location = '/app/popup?sign-in-close';
});
report({ unasked: window.open('/app/popup?unasked', 'unasked', 'width=500,height=400') !== null });
</script>)");
  EXPECT_EQ(reports_with(server, "unasked").at(0)["unasked"], false);

  click_block(main_window, 0);
  ASSERT_TRUE(eventually([&] { return opened("/app/popup?sign-in-close").size() == 1; }, 30s))
      << what_happened(*app, server);
  EXPECT_EQ(opened("/app/popup?sign-in-close").at(0)["opener"], true);
  EXPECT_TRUE(eventually([&] { return heard("/app/popup?sign-in-close", {{"welcome", "/app/popup?sign-in-close"}}); },
                         20s))
      << what_happened(*app, server);
  EXPECT_TRUE(heard("main", {{"hello", "/app/popup?sign-in-close"}}));

  // It closed itself (window.close()); "main" stays, and so does the app.
  EXPECT_TRUE(eventually([&] { return chromium_windows(desktop) == std::vector<std::string>{main_window}; }, 20s));
  EXPECT_EQ(server.count("/app/popup"), 1u) << "the page's own try without a click loaded nothing";
  EXPECT_TRUE(desktop.handled_urls().empty());
  EXPECT_TRUE(app->running());
}

// Every way a page opens a window: each is one of Chromium's popup windows (no tool bar,
// no address bar: the page fills the window), with an opener as the web has it, and
// closing it (its close button) leaves "main".
TEST_F(ChromiumAppWindows, EveryNewWindowIsOneOfChromiumsPopupWindowsAndClosesAlone) {
  struct Way {
    const char* page;  // what the window opens, as its report names it
    bool opener;       // whether it has its opener
    const char* modifier = "";  // held for the click
    int button = 1;
  };
  const std::vector<Way> ways = {
      {"/app/child?link", false},            // a link to _blank: no opener, as browsers have it
      {"/app/child?rel", true},              // a link to _blank with rel=opener
      {"/app/child?named", true},            // a link to a window of its own name
      {"/app/child?open", true},             // window.open without features
      {"/app/child?jupyter", true},          // window.open(), then its address set
      {"/app/child?features", true},         // window.open with features: a popup
      {"/app/child?ctrl", false, "ctrl"},    // a link of the page's own, clicked with Ctrl
      {"/app/child?form", true},             // a form to a new window (named for it: an opener)
      {"/app/child?middle", false, "", 2},   // a link of the page's own, clicked with the middle button
      {"/app/child?shift", false, "shift"},  // ... with Shift
      {"/app/child?noopener", false},        // window.open with noopener: no opener, still a window
      {"/app/child?via=get", true},          // a form to a new window by GET
      {"/app/child?key", false, "", 0},      // Return on a link to _blank
      {"/app/child?ctrl-key", false, "ctrl", 0},  // Ctrl+Return on a link of the page's own
  };
  launch(block("link", "href=\"/app/child?link\" target=\"_blank\"") +
         block("rel", "href=\"/app/child?rel\" target=\"_blank\" rel=\"opener\"") +
         block("named", "href=\"/app/child?named\" target=\"notebook\"") +
         block("open") + block("jupyter") + block("features") + block("ctrl", "href=\"/app/child?ctrl\"") +
         form_block("method=\"post\" action=\"/app/child?form\" target=\"_blank\"", "note=sent") +
         block("middle", "href=\"/app/child?middle\"") + block("shift", "href=\"/app/child?shift\"") +
         block("noopener") + form_block("action=\"/app/child\" target=\"_blank\"", "via=get") +
         block("key", "href=\"/app/child?key\" target=\"_blank\" draggable=\"false\"") +
         block("ctrl-key", "href=\"/app/child?ctrl-key\" draggable=\"false\"") +
         R"(<script>
const on = (id, open) => document.getElementById(id).addEventListener('click', (event) => {
  event.preventDefault();
  open();
});
on('open', () => window.open('/app/child?open'));
on('jupyter', () => { const w = window.open(); if (w) w.location = '/app/child?jupyter'; });
on('features', () => window.open('/app/child?features', '', 'popup'));
on('noopener', () => report({ noopener: window.open('/app/child?noopener', '_blank', 'noopener') === null }));
</script>)");

  for (std::size_t n = 0; n < ways.size(); ++n) {
    const Way& way = ways[n];
    SCOPED_TRACE(way.page);
    click_block(main_window, static_cast<int>(n), way.modifier, way.button);
    ASSERT_TRUE(eventually([&] { return opened(way.page).size() == 1; }, 30s)) << what_happened(*app, server);
    const Json report = opened(way.page).at(0);
    EXPECT_EQ(report["opener"], way.opener);
    EXPECT_EQ(report["inner"], report["outer"]) << "a tool bar above the page: " << report.dump();
    std::vector<std::string> fresh = new_windows({main_window}, 2);
    ASSERT_EQ(fresh.size(), 1u) << what_happened(*app, server);
    // A tabbed window is titled "… - Chromium" and is of the class "chromium-browser
    // (PROFILE)"; a popup window of the app's is titled by its page alone and is of the
    // app's class, as "main" is.
    EXPECT_EQ(desktop.window_property(fresh[0], "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"test\"\n");
    EXPECT_EQ(desktop.window_property(fresh[0], "WM_CLASS"), desktop.window_property(main_window, "WM_CLASS"));
    desktop.close_window(fresh[0]);
    ASSERT_TRUE(eventually([&] { return chromium_windows(desktop) == std::vector<std::string>{main_window}; }, 20s));
    EXPECT_TRUE(app->running());
  }
  EXPECT_EQ(server.count("/app/child"), ways.size());
  EXPECT_EQ(posted_bodies(), std::vector<std::string>{"note=sent"});
  EXPECT_EQ(reports_with(server, "noopener").at(0)["noopener"], true) << "window.open with noopener returns null";
  EXPECT_TRUE(desktop.handled_urls().empty());
}

// A window the page opens under a name of its own (a link, window.open, a form by GET or
// POST, a button's formtarget) opens once; the next press to that name loads in that
// same window, as a browser does, by whichever way it comes. The window's session
// storage counts its pages: the second is its second. A form to a frame's name loads in
// the frame. Closed, the name opens a new one.
TEST_F(ChromiumAppWindows, ANamedWindowOpensOnceAndTheNextPressToItsNameLoadsThere) {
  launch(block("link", "href=\"/app/child?link\" target=\"notebook-link\"") + block("open") +
         form_block("method=\"get\" action=\"/app/child\" target=\"notebook-get\"", "via=get") +
         form_block("method=\"post\" action=\"/app/child?post\" target=\"notebook-post\"",
                    "note=post&text=één twee") +
         form_block("method=\"post\" action=\"/app/child?button\"", "note=button",
                    "formtarget=\"notebook-button\"") +
         form_block("method=\"post\" action=\"/app/child?mixed-form\" target=\"notebook-mixed\"", "note=mixed") +
         block("mixed-link", "href=\"/app/child?mixed-link\" target=\"notebook-mixed\"") +
         form_block("action=\"/app/child\" target=\"pane\"", "in=pane") +
         "<iframe name=\"pane\" style=\"display:block;border:0;width:600px;height:100px\"></iframe>" + R"(<script>
document.getElementById('open').addEventListener('click', (event) => {
  event.preventDefault();
  window.open('/app/child?open', 'notebook-open');
});
</script>)");
  struct Named {
    const char* name;  // the window's name
    int first;         // the block pressed first, and the page it opens
    const char* first_page;
    int second;        // the block pressed next, and the page it loads in the same window
    const char* second_page;
  };
  const std::vector<Named> cases = {
      {"notebook-link", 0, "/app/child?link", 0, "/app/child?link"},
      {"notebook-open", 1, "/app/child?open", 1, "/app/child?open"},
      {"notebook-get", 2, "/app/child?via=get", 2, "/app/child?via=get"},
      {"notebook-post", 3, "/app/child?post", 3, "/app/child?post"},
      {"notebook-button", 4, "/app/child?button", 4, "/app/child?button"},
      {"notebook-mixed", 5, "/app/child?mixed-form", 6, "/app/child?mixed-link"},
  };
  for (const Named& named : cases) {
    SCOPED_TRACE(named.name);
    click_block(main_window, named.first);
    ASSERT_TRUE(eventually([&] { return opened(named.first_page).size() == 1; }, 30s)) << what_happened(*app, server);
    const Json first = opened(named.first_page).at(0);
    EXPECT_EQ(first["name"], named.name);
    EXPECT_EQ(first["loads"], 1);
    EXPECT_EQ(first["opener"], true);
    EXPECT_EQ(first["inner"], first["outer"]) << "a tool bar above the page: " << first.dump();
    std::vector<std::string> fresh = new_windows({main_window}, 2);
    ASSERT_EQ(fresh.size(), 1u) << what_happened(*app, server);

    const std::size_t seen = named.first == named.second ? 2 : 1;
    click_block(main_window, named.second);
    ASSERT_TRUE(eventually([&] { return opened(named.second_page).size() == seen; }, 30s))
        << what_happened(*app, server);
    const Json second = opened(named.second_page).back();
    EXPECT_EQ(second["loads"], 2) << "not the same window: " << second.dump();
    EXPECT_EQ(second["name"], named.name);
    EXPECT_EQ(chromium_windows(desktop).size(), 2u);
    desktop.close_window(fresh[0]);
    ASSERT_TRUE(eventually([&] { return chromium_windows(desktop) == std::vector<std::string>{main_window}; }, 20s));
  }
  // The name's window has gone: the next press to it opens a new one.
  click_block(main_window, 0);
  ASSERT_TRUE(eventually([&] { return opened("/app/child?link").size() == 3; }, 30s)) << what_happened(*app, server);
  EXPECT_EQ(opened("/app/child?link").back()["loads"], 1);
  std::vector<std::string> last = new_windows({main_window}, 2);
  ASSERT_EQ(last.size(), 1u);
  desktop.close_window(last[0]);
  ASSERT_TRUE(eventually([&] { return chromium_windows(desktop) == std::vector<std::string>{main_window}; }, 20s));
  // A form to the name of a frame of the page's loads there, and opens no window: had
  // it opened one, the window of the next press would be a third.
  click_block(main_window, 7);
  ASSERT_TRUE(eventually([&] { return opened("/app/child?in=pane").size() == 1; }, 30s))
      << what_happened(*app, server);
  EXPECT_EQ(opened("/app/child?in=pane").at(0)["name"], "pane");
  click_block(main_window, 1);
  ASSERT_TRUE(eventually([&] { return opened("/app/child?open").size() == 3; }, 30s)) << what_happened(*app, server);
  EXPECT_EQ(new_windows({main_window}, 2).size(), 1u);
  EXPECT_EQ(opened("/app/child?in=pane").size(), 1u);
  EXPECT_EQ(posted_bodies(),
            (std::vector<std::string>{"note=post&text=%C3%A9%C3%A9n+twee", "note=post&text=%C3%A9%C3%A9n+twee",
                                      "note=button", "note=button", "note=mixed"}));
  EXPECT_TRUE(desktop.handled_urls().empty());
  EXPECT_TRUE(app->running());
}

// Without a click the page opens nothing, whichever way it tries (window.open with or
// without features, a script's click on a link to a new window); one click is worth one
// window, however many the page asks for in it. Another site's window goes to the
// desktop, and the window Chromium made for it closes without holding up its opener.
TEST_F(ChromiumAppWindows, NoClickOpensNoWindowAndAStormOfTwentyOpensOne) {
  TestServer elsewhere;
  elsewhere.start();
  launch(block("storm") + block("after") +
         block("blank", "href=\"/app/child?scripted-link\" target=\"_blank\"") + block("elsewhere") + R"(<script>
document.getElementById('elsewhere').addEventListener('click', (event) => {
  event.preventDefault();
  window.open(')" + elsewhere.origin() + R"(/elsewhere');
});
document.getElementById('storm').addEventListener('click', (event) => {
  event.preventDefault();
  let opened = 0;
  for (let i = 0; i < 20; ++i) {
    if (window.open('/app/child?storm-' + i, '', i % 2 ? 'width=300,height=300' : '')) ++opened;
  }
  report({ storm: opened });
});
document.getElementById('after').addEventListener('click', (event) => {
  event.preventDefault();
  window.open('/app/child?after');
});
const tried = [window.open('/app/child?unasked'), window.open('/app/child?unasked-popup', '', 'popup')];
document.getElementById('blank').click();
report({ unasked: tried.filter((w) => w !== null).length });
</script>)");
  EXPECT_EQ(reports_with(server, "unasked").at(0)["unasked"], 0);

  click_block(main_window, 0);
  ASSERT_TRUE(eventually([&] { return !opened("/app/child?storm-0").empty(); }, 30s)) << what_happened(*app, server);
  std::vector<std::string> storm = new_windows({main_window}, 2);
  ASSERT_EQ(storm.size(), 1u);
  click_block(main_window, 3);
  ASSERT_TRUE(eventually([&] { return !desktop.handled_urls().empty(); }, 20s)) << what_happened(*app, server);
  EXPECT_EQ(desktop.handled_urls(), std::vector<std::string>{elsewhere.origin() + "/elsewhere"});
  // Once the next click's window has loaded, any other of the storm's would have.
  click_block(main_window, 1);
  ASSERT_TRUE(eventually([&] { return !opened("/app/child?after").empty(); }, 30s)) << what_happened(*app, server);
  EXPECT_EQ(new_windows({main_window, storm[0]}, 3).size(), 1u);
  EXPECT_EQ(server.count("/app/child"), 2u) << what_happened(*app, server);
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_EQ(desktop.handled_urls().size(), 1u);
  EXPECT_TRUE(app->running());
}

// Without a press no form reaches a new window, by requestSubmit (its submit event is
// trusted) or submit(), to a name or to _blank; one press that sends a form twenty times
// opens one window, and nothing is left for the press after it.
TEST_F(ChromiumAppWindows, NoPressSendsAFormToANewWindowAndTwentySubmitsOfOnePressOpenOne) {
  launch(form_block("id=\"unasked-named\" method=\"post\" action=\"/app/child?unasked\" target=\"unasked\"",
                    "note=unasked-named") +
         form_block("id=\"unasked-blank\" method=\"post\" action=\"/app/child?unasked\" target=\"_blank\"",
                    "note=unasked-blank") +
         form_block("id=\"named\" method=\"post\" action=\"/app/child?storm-named\" target=\"stormy\"",
                    "note=storm-named") +
         form_block("id=\"blank\" method=\"post\" action=\"/app/child?storm-blank\" target=\"_blank\"",
                    "note=storm-blank") +
         block("named-storm") + block("blank-storm") + block("after") + R"(<script>
const form = (id) => document.getElementById(id);
const storm = (id, sent) => document.getElementById(id).addEventListener('click', (event) => {
  event.preventDefault();
  for (let i = 0; i < 20; ++i) form(sent).requestSubmit();
  report({ storm: id });
});
storm('named-storm', 'named');
storm('blank-storm', 'blank');
document.getElementById('after').addEventListener('click', (event) => {
  event.preventDefault();
  window.open('/app/child?after');
});
for (const id of ['unasked-named', 'unasked-blank']) {
  form(id).requestSubmit();
  form(id).submit();
}
report({ unasked: 'sent' });
</script>)");
  ASSERT_TRUE(find_report(server, "unasked", 20s));

  struct Storm {
    int block;
    const char* page;
    const char* body;
  };
  const std::vector<Storm> storms = {{4, "/app/child?storm-named", "note=storm-named"},
                                     {5, "/app/child?storm-blank", "note=storm-blank"}};
  for (const Storm& storm : storms) {
    SCOPED_TRACE(storm.page);
    click_block(main_window, storm.block);
    ASSERT_TRUE(eventually([&] { return !opened(storm.page).empty(); }, 30s)) << what_happened(*app, server);
    std::vector<std::string> fresh = new_windows({main_window}, 2);
    ASSERT_EQ(fresh.size(), 1u) << what_happened(*app, server);
    EXPECT_EQ(opened(storm.page).back()["loads"], 1);
    desktop.close_window(fresh[0]);
    ASSERT_TRUE(eventually([&] { return chromium_windows(desktop) == std::vector<std::string>{main_window}; }, 20s));
  }
  // Once the next press's window has loaded, any other window of the storms' would have.
  click_block(main_window, 6);
  ASSERT_TRUE(eventually([&] { return !opened("/app/child?after").empty(); }, 30s)) << what_happened(*app, server);
  EXPECT_EQ(new_windows({main_window}, 2).size(), 1u);
  EXPECT_TRUE(opened("/app/child?unasked").empty());
  for (const std::string& body : posted_bodies()) {
    EXPECT_TRUE(body == "note=storm-named" || body == "note=storm-blank") << body;
  }
  EXPECT_TRUE(desktop.handled_urls().empty());
  EXPECT_TRUE(app->running());
}

// A new window for another site goes to the desktop, once for each press however the
// page asks for it, and no window opens for it: a link to _blank or to a name, a
// modified click on a link, window.open (twenty times in one press), a form by GET.
TEST_F(ChromiumAppWindows, AnotherSitesNewWindowGoesToTheDesktopOncePerPress) {
  TestServer elsewhere;
  elsewhere.start();
  const std::string away = elsewhere.origin();
  launch(block("storm") + block("blank", "href=\"" + away + "/blank\" target=\"_blank\"") +
         block("named", "href=\"" + away + "/named\" target=\"elsewhere\"") +
         block("modified", "href=\"" + away + "/modified\"") +
         form_block("action=\"" + away + "/form\" target=\"_blank\"", "q=velo") + R"(<script>
document.getElementById('storm').addEventListener('click', (event) => {
  event.preventDefault();
  for (let i = 0; i < 20; ++i) window.open(')" + away + R"(/storm', '', i % 2 ? 'popup' : '');
});
</script>)");
  struct Press {
    int block;
    const char* modifier;
    int button;
    std::string handed;
  };
  const std::vector<Press> presses = {
      {0, "", 1, away + "/storm"},        {1, "", 1, away + "/blank"},        {1, "", 1, away + "/blank"},
      {2, "", 1, away + "/named"},        {2, "", 1, away + "/named"},        {3, "ctrl", 1, away + "/modified"},
      {3, "shift", 1, away + "/modified"}, {3, "", 2, away + "/modified"},    {4, "", 1, away + "/form?q=velo"},
  };
  std::vector<std::string> expected;
  for (const Press& press : presses) {
    SCOPED_TRACE(press.handed);
    click_block(main_window, press.block, press.modifier, press.button);
    expected.push_back(press.handed);
    ASSERT_TRUE(eventually([&] { return desktop.handled_urls().size() >= expected.size(); }, 20s))
        << what_happened(*app, server);
    EXPECT_EQ(desktop.handled_urls(), expected);
  }
  // A window of the app's from a fresh press last: by then any other would have shown.
  click_block(main_window, 1, "ctrl");
  expected.push_back(away + "/blank");
  ASSERT_TRUE(eventually([&] { return desktop.handled_urls().size() >= expected.size(); }, 20s));
  EXPECT_EQ(desktop.handled_urls(), expected);
  EXPECT_EQ(chromium_windows(desktop), std::vector<std::string>{main_window});
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_TRUE(app->running());
}

// The sign-in server: another origin (https on localhost, with a certificate of a test
// authority that Chromium's certificate store in the desktop's home trusts), which the
// connection admits. It logs what each form sent to /login.
class SignInServer {
 public:
  explicit SignInServer(const Desktop& desktop)
      : certificates_(test_support::TestCertificates::create()),
        https_(certificates_.certificate_file, certificates_.key_file) {
    const std::string store = "sql:" + desktop.home() + "/.pki/nssdb";
    const std::string made = "mkdir -p '" + desktop.home() + "/.pki/nssdb' && certutil -N -d " + store +
                             " --empty-password && certutil -A -d " + store + " -n velomir-test -t C,, -i '" +
                             certificates_.ca_file + "'";
    trusted_ = std::system(made.c_str()) == 0;
    auto logged = [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        const std::size_t query = request.target.find('?');
        log_.push_back(request.method + " " + (query == std::string::npos ? "" : request.target.substr(query + 1)) +
                       (request.body.empty() ? "" : " " + request.body));
      }
      response.set_header("Cache-Control", "no-store");
      response.set_content(test_page("<p>signed in</p>"), "text/html");
    };
    https_.routes().Get("/login", logged);
    https_.routes().Post("/login", logged);
    https_.start();
  }
  ~SignInServer() { certificates_.remove(); }

  bool trusted() const { return trusted_; }
  std::string origin() const { return "https://localhost:" + std::to_string(https_.port()); }
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  std::size_t count(const std::string& entry) const {
    const std::vector<std::string> entries = log();
    return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), entry));
  }

 private:
  test_support::TestCertificates certificates_;
  test_support::LocalHttpServer https_;
  bool trusted_ = false;
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

// A form to a new window of the sign-in server (an origin the connection admits: not the
// page's own) opens one app window for a press, its body intact in the server's log: by
// POST and by GET, to _blank and to a name. A form sent without a press opens nothing
// and sends nothing; twenty submits of one press open one window.
TEST_F(ChromiumAppWindows, AFormToANewWindowOfTheSignInServerOpensOneAppWindowForAPress) {
  SignInServer signin(desktop);
  ASSERT_TRUE(signin.trusted()) << "certutil could not set up the test authority";
  const std::string login = signin.origin() + "/login";
  launch(form_block("method=\"post\" action=\"" + login + "?as=post-blank\" target=\"_blank\"", "note=post-blank") +
             form_block("action=\"" + login + "\" target=\"_blank\"", "via=get-blank") +
             form_block("method=\"post\" action=\"" + login + "?as=post-named\" target=\"signin-post\"",
                        "note=post-named") +
             form_block("action=\"" + login + "\" target=\"signin-get\"", "via=get-named") +
             block("storm") +
             form_block("id=\"stormy\" method=\"post\" action=\"" + login + "?as=storm\" target=\"_blank\"",
                        "note=storm") +
             form_block("id=\"unasked\" method=\"post\" action=\"" + login + "?as=unasked\" target=\"_blank\"",
                        "note=unasked") + R"(<script>
document.getElementById('storm').addEventListener('click', (event) => {
  event.preventDefault();
  for (let i = 0; i < 20; ++i) document.getElementById('stormy').requestSubmit();
});
document.getElementById('unasked').requestSubmit();
document.getElementById('unasked').submit();
report({ unasked: 'sent' });
</script>)",
         R"({"oidc":{"issuer":")" + signin.origin() + R"(/realms/velomir"}})");
  ASSERT_TRUE(find_report(server, "unasked", 20s));

  struct Press {
    int block;
    std::string logged;  // what the sign-in server saw of it
  };
  const std::vector<Press> presses = {
      {0, "POST as=post-blank note=post-blank"}, {1, "GET via=get-blank"}, {2, "POST as=post-named note=post-named"},
      {3, "GET via=get-named"},                  {4, "POST as=storm note=storm"},
  };
  for (const Press& press : presses) {
    SCOPED_TRACE(press.logged);
    click_block(main_window, press.block);
    ASSERT_TRUE(eventually([&] { return signin.count(press.logged) == 1; }, 30s))
        << "windows: " << chromium_windows(desktop).size() << ", the sign-in server's log: "
        << Json(signin.log()).dump() << "\n" << what_happened(*app, server);
    std::vector<std::string> fresh = new_windows({main_window}, 2);
    ASSERT_EQ(fresh.size(), 1u) << what_happened(*app, server);
    EXPECT_EQ(desktop.window_property(fresh[0], "WM_CLASS"), desktop.window_property(main_window, "WM_CLASS"));
    desktop.close_window(fresh[0]);
    ASSERT_TRUE(eventually([&] { return chromium_windows(desktop) == std::vector<std::string>{main_window}; }, 20s));
  }
  // Once the next press's window has loaded, any other window of the storm's would have.
  click_block(main_window, 1);
  ASSERT_TRUE(eventually([&] { return signin.count("GET via=get-blank") == 2; }, 30s))
      << "windows: " << chromium_windows(desktop).size() << ", the sign-in server's log: "
      << Json(signin.log()).dump() << "\n" << what_happened(*app, server);
  EXPECT_EQ(new_windows({main_window}, 2).size(), 1u);
  EXPECT_EQ(signin.count("POST as=storm note=storm"), 1u);
  EXPECT_EQ(signin.count("POST as=unasked note=unasked"), 0u);
  EXPECT_EQ(signin.log().size(), presses.size() + 1);
  EXPECT_TRUE(desktop.handled_urls().empty());
  EXPECT_TRUE(app->running());
}

// An app window goes on to another site (a sign-in's way), a popup by its own script,
// a new window by a link: it stays the same window of the app's, with its opener, and
// a press in the other site's page opens the app's windows as before.
TEST_F(ChromiumAppWindows, AnAppWindowGoesOnToAnotherSiteAndStaysTheAppsWindow) {
  TestServer elsewhere;
  // Another site, not just another port: Chromium loads it in another renderer.
  const std::string away = "http://localhost:" + std::to_string(free_port());
  elsewhere.http().Get("/away", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(test_page(block("back", "href=\"" + server.origin() + "/app/child?from-away\" "
                                                 "target=\"_blank\"") + R"(<script>
addEventListener('message', (event) => report({ away: location.search, got: event.data }));
addEventListener('load', () => report({ away: location.search, opener: window.opener !== null,
                                        inner: innerHeight, outer: outerHeight }));
if (window.opener) window.opener.postMessage({ hello: 'away' + location.search }, '*');
</script>)"), "text/html");
  });
  elsewhere.start_on(std::stoi(away.substr(away.rfind(':') + 1)));
  server.http().Get("/app/leave", [away](const httplib::Request& request, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    const std::string to = away + "/away?" + request.get_param_value("as");
    response.set_content(test_page("<script>location.href = " + Json(to).dump() + ";</script>"), "text/html");
  });
  launch(block("popup") + block("window", "href=\"/app/leave?as=window\" target=\"_blank\" rel=\"opener\"") + R"(<script>
document.getElementById('popup').addEventListener('click', (event) => {
  event.preventDefault();
  window.open('/app/leave?as=popup', 'signin', 'width=500,height=400');
});
</script>)");
  auto away_reports = [&](const std::string& search, const char* key) {
    std::vector<Json> found;
    for (Json& report : reports_with(elsewhere, key)) {
      if (report["away"] == search) found.push_back(std::move(report));
    }
    return found;
  };
  for (const char* as : {"popup", "window"}) {
    SCOPED_TRACE(as);
    const std::string search = std::string("?") + as;
    click_block(main_window, as == std::string("popup") ? 0 : 1);
    ASSERT_TRUE(eventually([&] { return !away_reports(search, "opener").empty(); }, 30s))
        << what_happened(*app, elsewhere);
    const Json loaded = away_reports(search, "opener").at(0);
    EXPECT_EQ(loaded["opener"], true);
    EXPECT_EQ(loaded["inner"], loaded["outer"]) << "a tool bar above the page: " << loaded.dump();
    EXPECT_TRUE(eventually([&] { return heard("main", {{"hello", "away" + search}}); }, 20s));
    std::vector<std::string> fresh = new_windows({main_window}, 2);
    ASSERT_EQ(fresh.size(), 1u) << what_happened(*app, server);
    EXPECT_EQ(desktop.window_property(fresh[0], "WM_CLASS"), desktop.window_property(main_window, "WM_CLASS"));

    const std::size_t from_away = opened("/app/child?from-away").size();
    click_block(fresh[0], 0);
    ASSERT_TRUE(eventually([&] { return opened("/app/child?from-away").size() == from_away + 1; }, 30s))
        << what_happened(*app, server);
    std::vector<std::string> third = new_windows({main_window, fresh[0]}, 3);
    ASSERT_EQ(third.size(), 1u);
    desktop.close_window(third[0]);
    desktop.close_window(fresh[0]);
    ASSERT_TRUE(eventually([&] { return chromium_windows(desktop) == std::vector<std::string>{main_window}; }, 20s));
  }
  EXPECT_TRUE(desktop.handled_urls().empty());
  EXPECT_TRUE(app->running());
}

// A new window of its own goes alone and takes the popups it opened with it, but not the
// new windows it opened; closing "main" ends the app with every window.
TEST_F(ChromiumAppWindows, APopupClosesWithItsOpenerAndClosingMainEndsTheApp) {
  launch(block("window", "href=\"/app/child?window\" target=\"_blank\"") + block("popup") + R"(<script>
document.getElementById('popup').addEventListener('click', (event) => {
  event.preventDefault();
  window.open('/app/popup?of-main', '', 'width=400,height=300');
});
</script>)");
  click_block(main_window, 0);
  ASSERT_TRUE(eventually([&] { return opened("/app/child?window").size() == 1; }, 30s)) << what_happened(*app, server);
  std::vector<std::string> notebook = new_windows({main_window}, 2);
  ASSERT_EQ(notebook.size(), 1u);
  click_block(notebook[0], 0);
  ASSERT_TRUE(eventually([&] { return opened("/app/popup?of=window").size() == 1; }, 30s))
      << what_happened(*app, server);
  std::vector<std::string> popup = new_windows({main_window, notebook[0]}, 3);
  ASSERT_EQ(popup.size(), 1u);
  click_block(notebook[0], 1);
  ASSERT_TRUE(eventually([&] { return opened("/app/child?of=window").size() == 1; }, 30s))
      << what_happened(*app, server);
  std::vector<std::string> second = new_windows({main_window, notebook[0], popup[0]}, 4);
  ASSERT_EQ(second.size(), 1u);

  desktop.close_window(notebook[0]);
  EXPECT_TRUE(eventually([&] {
    std::vector<std::string> left = chromium_windows(desktop);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{main_window, second[0]};
    std::sort(expected.begin(), expected.end());
    return left == expected;
  }, 20s)) << "the window or its popup is still open, or the window it opened has gone";
  EXPECT_TRUE(app->running());
  desktop.close_window(second[0]);
  ASSERT_TRUE(eventually([&] { return chromium_windows(desktop) == std::vector<std::string>{main_window}; }, 20s));

  click_block(main_window, 1);
  ASSERT_TRUE(eventually([&] { return opened("/app/popup?of-main").size() == 1; }, 30s)) << what_happened(*app, server);
  ASSERT_EQ(new_windows({main_window}, 2).size(), 1u);
  desktop.close_window(main_window);
  EXPECT_EQ(app->wait(20s), std::optional<int>(0)) << app->stderr_text();
}

// Chromium's own right-click menu on a link or an image: its new-tab and incognito-window
// items open the address as one app window (one of Chromium's popup windows of the
// app's, not the tabbed window Chromium makes for it); a link to another site goes to
// the desktop once and opens no window; a menu left with Escape opens nothing.
TEST_F(ChromiumAppWindows, ChromiumsMenuOpensALinkAsAnAppWindowOrOnTheDesktop) {
  TestServer elsewhere;
  elsewhere.start();
  server.http().Get("/app/picture.svg", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"50\">"
                         "<rect width=\"600\" height=\"50\" fill=\"teal\"/></svg>",
                         "image/svg+xml");
  });
  launch(block("tab", "href=\"/app/child?menu-tab\"") + block("incognito", "href=\"/app/child?menu-incognito\"") +
         block("left", "href=\"/app/child?menu-left\"") +
         block("elsewhere", "href=\"" + elsewhere.origin() + "/elsewhere\"") +
         "<img src=\"/app/picture.svg\" style=\"display:block;height:50px;width:600px\">");
  const std::string down = "Down";
  struct Choice {
    int block;
    std::vector<std::string> keys;
    const char* page;  // the app window's page, or none: nothing opens
    const char* served;  // the path the window loads, counted
  };
  const std::vector<Choice> choices = {
      {2, {"Escape"}, nullptr, nullptr},                                   // the menu left: nothing
      {0, {down, "Return"}, "/app/child?menu-tab", "/app/child"},          // "Open link in new tab"
      {1, {down, down, "Return"}, "/app/child?menu-incognito", "/app/child"},  // "… in incognito window"
      {4, {down, "Return"}, nullptr, "/app/picture.svg"},                  // "Open image in new tab"
  };
  std::size_t children = 0;
  for (const Choice& choice : choices) {
    SCOPED_TRACE(choice.block);
    const std::size_t served_before = choice.served ? server.count(choice.served) : 0;
    choose_in_menu(main_window, choice.block, choice.keys);
    if (!choice.served) continue;  // the next choice shows whether this one opened anything
    if (choice.page) {
      ++children;
      ASSERT_TRUE(eventually([&] { return opened(choice.page).size() == 1; }, 30s)) << what_happened(*app, server);
      const Json report = opened(choice.page).at(0);
      EXPECT_EQ(report["opener"], false);
      EXPECT_EQ(report["inner"], report["outer"]) << "a tool bar above the page: " << report.dump();
    } else {
      ASSERT_TRUE(eventually([&] { return server.count(choice.served) > served_before; }, 30s))
          << what_happened(*app, server);
    }
    std::vector<std::string> fresh = new_windows({main_window}, 2);
    ASSERT_EQ(fresh.size(), 1u) << what_happened(*app, server);
    EXPECT_EQ(desktop.window_property(fresh[0], "WM_CLASS"), desktop.window_property(main_window, "WM_CLASS"));
    desktop.close_window(fresh[0]);
    ASSERT_TRUE(eventually([&] { return chromium_windows(desktop) == std::vector<std::string>{main_window}; }, 20s));
  }
  EXPECT_EQ(server.count("/app/child"), children) << "the menu left with Escape opened its link";
  EXPECT_TRUE(opened("/app/child?menu-left").empty());
  EXPECT_TRUE(desktop.handled_urls().empty());

  choose_in_menu(main_window, 3, {down, "Return"});
  ASSERT_TRUE(eventually([&] { return !desktop.handled_urls().empty(); }, 20s)) << what_happened(*app, server);
  // Tabs at the addresses chosen before, twenty each, from a Chromium started on the
  // profile: no choice of the user's is left for them, and they open nothing.
  const std::string profile = desktop.environment().at("XDG_DATA_HOME") + "/" + std::string(config::kIdentifier) +
                              "/chromium";
  std::vector<std::string> second{"chromium", "--user-data-dir=" + profile};
  for (int n = 0; n < 20; ++n) {
    second.push_back(server.origin() + "/app/child?menu-tab");
    second.push_back(elsewhere.origin() + "/elsewhere");
  }
  if (geteuid() == 0) second.push_back("--no-sandbox");
  int status = -1;
  run(second, desktop.environment(), &status);
  EXPECT_EQ(status, 0);
  // A window of the app's opened from a fresh click after them: by then any window for
  // the menu's choice or the storm would have shown.
  click_block(main_window, 0, "ctrl");
  ASSERT_TRUE(eventually([&] { return opened("/app/child?menu-tab").size() == 2; }, 30s))
      << what_happened(*app, server);
  EXPECT_EQ(new_windows({main_window}, 2).size(), 1u);
  EXPECT_EQ(desktop.handled_urls(), std::vector<std::string>{elsewhere.origin() + "/elsewhere"});
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace velomir::e2e
