// Windows the web app opens: sign-in popups and new windows of the server's own origin
// open in app windows of VeloMir, related to their opener; only for a click in the
// top-level document, one window per click; an app window shows its host, goes nowhere
// but the web, has no bridge, and closes with "main".
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unicode/ubidi.h>
#include <unicode/ustring.h>

#include "config/app_config.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using Json = nlohmann::json;

std::vector<Json> reports_of(const TestServer& server) {
  std::vector<Json> found;
  for (const auto& text : server.reports()) {
    Json report = Json::parse(text, nullptr, false);
    if (report.is_object()) found.push_back(std::move(report));
  }
  return found;
}

std::vector<Json> reports_with(const TestServer& server, const std::string& key) {
  std::vector<Json> found;
  for (Json& report : reports_of(server)) {
    if (report.contains(key)) found.push_back(std::move(report));
  }
  return found;
}

std::vector<RecordedRequest> requests_to(const TestServer& server, const std::string& path) {
  std::vector<RecordedRequest> found;
  for (auto& request : server.requests()) {
    if (request.path == path) found.push_back(request);
  }
  return found;
}

std::string header(const RecordedRequest& request, const std::string& name) {
  auto found = request.headers.find(name);
  return found == request.headers.end() ? "" : found->second;
}

void serve_page(TestServer& server, const std::string& path, const std::string& body_html) {
  std::string page = test_page(body_html);
  server.http().Get(path, [page](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(page, "text/html");
  });
}

// The n-th 50-pixel block of a page: the places the test clicks.
std::string block(const std::string& id, const std::string& attributes = "href=\"#\"") {
  return "<a id=\"" + id + "\" style=\"display:block;height:50px;width:600px\" " + attributes + ">" + id + "</a>";
}

constexpr const char* kAlive = R"(<script>
let beat = 0;
setInterval(() => report({ alive: ++beat, page: location.pathname }), 200);
</script>)";

constexpr const char* kControl = "https://example.org/control";

// The suite's engine. Chromium's windows are titled by their page alone: there the app's
// windows are told by their class, and an app window by being one more of them.
bool on_chromium() {
  const char* engine = std::getenv("VELOMIR_TEST_ENGINE");
  return engine && std::string(engine) == "chromium";
}

// The visible X windows of the desktop entry's class, which both engines give the app's.
std::vector<std::string> windows_of_the_app(const Desktop& desktop) {
  std::istringstream lines(desktop.xdotool({"search", "--onlyvisible", "--class", std::string(config::kIdentifier)}));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

class AppWindows : public ::testing::Test {
 protected:
  void launch() {
    app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
    ASSERT_TRUE(eventually([&] { return !reports_with(server, "alive").empty(); }, 60s)) << app->stderr_text();
    if (on_chromium()) {
      ASSERT_TRUE(eventually([&] { return windows_of_the_app(desktop).size() == 1; }, 10s));
      main_window = windows_of_the_app(desktop).front();
    } else {
      main_window = desktop.find_window("VeloMir", 10s).value();
    }
  }

  // "main" is the app's one window titled "VeloMir" (on Chromium titled by its page, the
  // web app's: the one window titled "test").
  bool only_main_is_main() const {
    return desktop.windows(on_chromium() ? "test" : "VeloMir") == std::vector<std::string>{main_window};
  }
  // No app window is open: on WebKit, none titled with " — " and a host (or its blank
  // page's address); on Chromium, no window of the app's but "main".
  bool no_app_window(const std::string& titled = "(.*\u2014.*|about:blank)") const {
    if (on_chromium()) return windows_of_the_app(desktop) == std::vector<std::string>{main_window};
    return desktop.windows(titled).empty();
  }
  // The app windows there are, on WebKit by their title.
  std::vector<std::string> app_windows_titled(const std::string& titled) const {
    if (!on_chromium()) return desktop.windows(titled);
    std::vector<std::string> others;
    for (const std::string& id : windows_of_the_app(desktop)) {
      if (id != main_window) others.push_back(id);
    }
    return others;
  }

  void click(int x, int y) {
    desktop.xdotool({"mousemove", "--window", main_window, std::to_string(x), std::to_string(y), "click", "1"});
  }

  // Clicks the control link in block `n` and waits until the desktop has it: whatever
  // was handed off before is in the log by then.
  std::vector<std::string> handed_off_until_control(int n) {
    const std::size_t before = desktop.handled_urls().size();
    click(100, 25 + 50 * n);
    EXPECT_TRUE(eventually([&] { return desktop.handled_urls().size() > before; }, 20s)) << app->stderr_text();
    return desktop.handled_urls();
  }

  std::string host_of(const TestServer& s) const { return "127.0.0.1:" + std::to_string(s.port()); }

  Desktop desktop;
  TestServer issuer;  // the sign-in server: another origin on 127.0.0.1
  TestServer server;
  std::unique_ptr<Process> app;
  std::string main_window;
};

// The sign-in page: tells its opener and closes itself, as identity libraries do. It
// reports first, since closing would cut its report short.
constexpr const char* kAuthorize = R"(<script>
report({ authorize: location.search, opener: window.opener !== null }).finally(() => {
  if (window.opener) window.opener.postMessage({ signedIn: true, code: 'c-42' }, '*');
  window.close();
});
</script>)";

TEST_F(AppWindows, SignInPopupTalksToItsOpenerAndClosesItself) {
  serve_page(issuer, "/authorize", kAuthorize);
  issuer.start();
  // Block 0: the sign-in button; it opens the popup inside the click and sends it to
  // the issuer (the issuer is http here, so not an admitted origin: the blank popup is
  // what opens in VeloMir). Block 1: the control link. On load, without a click, the
  // page tries a popup of its own.
  serve_web_app(server, block("login") + block("control", std::string("href=\"") + kControl + "\"") +
                            R"(<script>
const ISSUER = )" + Json(issuer.origin()).dump() + R"(;
window.addEventListener('message', (event) => report({ message: event.data, from: event.origin }));
document.getElementById('login').addEventListener('click', (event) => {
  event.preventDefault();
  const popup = window.open('', 'login', 'width=500,height=600');
  report({ opened: popup !== null });
  if (popup) popup.location = ISSUER + '/authorize?state=s1';
});
report({ unasked: window.open('', 'unasked') !== null });
</script>)" + kAlive);
  launch();
  auto unasked = reports_with(server, "unasked");
  ASSERT_EQ(unasked.size(), 1u);
  EXPECT_EQ(unasked[0]["unasked"], false);

  click(100, 25);
  ASSERT_TRUE(eventually([&] { return !reports_with(server, "message").empty(); }, 30s))
      << what_happened(*app, server);
  auto message = reports_with(server, "message");
  ASSERT_EQ(message.size(), 1u);
  EXPECT_EQ(message[0]["from"], issuer.origin());
  EXPECT_EQ(message[0]["message"], (Json{{"signedIn", true}, {"code", "c-42"}}));
  EXPECT_EQ(reports_with(server, "opened").at(0)["opened"], true);
  auto authorize = reports_with(issuer, "authorize");
  ASSERT_EQ(authorize.size(), 1u);
  EXPECT_EQ(authorize[0]["authorize"], "?state=s1");
  EXPECT_EQ(authorize[0]["opener"], true);

  // The popup closed itself; "main" is where it was and nothing left for the desktop.
  // (The message may come before the popup is gone, so wait for no app window at all:
  // an app window's title carries " — " and its host, or is its blank page's address.)
  EXPECT_TRUE(eventually([&] { return no_app_window(); }, 20s));
  EXPECT_TRUE(eventually([&] { return only_main_is_main(); }, 20s));
  EXPECT_EQ(handed_off_until_control(1), std::vector<std::string>{kControl});
  EXPECT_EQ(requests_to(server, "/app/").size(), 1u);
  EXPECT_TRUE(app->running());
}

TEST_F(AppWindows, AFramesPopupOpensNothing) {
  // A third-party frame, after a real click inside it, tries a popup of the server's
  // own origin and a blank one: neither opens, and nothing goes to the desktop. (WebKit
  // says no at once; Chromium's window.open has returned its window before VeloMir
  // decides, and the window closes before it loads: the frame says when both are gone.)
  serve_page(issuer, "/frame", block("go") + R"(<script>
const gone = (w) => new Promise((resolve) => {
  const check = () => (!w || w.closed ? resolve() : setTimeout(check, 50));
  check();
});
document.getElementById('go').addEventListener('click', (event) => {
  event.preventDefault();
  const own = window.open(new URL(document.referrer).origin + '/app/popup', 'a', 'width=500,height=600');
  const blank = window.open('', 'b');
  report({ frame: 'tried', own: own !== null, blank: blank !== null });
  Promise.all([gone(own), gone(blank)]).then(() => report({ gone: true }));
});
report({ frame: 'ready' });
</script>)");
  issuer.start();
  serve_page(server, "/app/popup", "<script>report({ popup: 'loaded' })</script>");
  serve_web_app(server, R"(<style>iframe{display:block;border:0;width:600px;height:100px}</style>
<iframe src=")" + issuer.origin() + R"(/frame"></iframe>)" +
                            block("control", std::string("href=\"") + kControl + "\"") + kAlive);
  launch();
  ASSERT_TRUE(eventually([&] { return !reports_with(issuer, "frame").empty(); }, 30s));
  // Each click tries again, so one that comes before the frame takes clicks costs nothing.
  ASSERT_TRUE(eventually([&] {
    click(100, 25);
    return reports_with(issuer, "own").size() >= 1;
  }, 30s, 2s)) << what_happened(*app, server);
  auto tried = reports_with(issuer, "own").at(0);
  if (!on_chromium()) {
    EXPECT_EQ(tried["own"], false);
    EXPECT_EQ(tried["blank"], false);
  }
  EXPECT_TRUE(eventually([&] { return !reports_with(issuer, "gone").empty(); }, 20s));
  EXPECT_EQ(handed_off_until_control(2), std::vector<std::string>{kControl});
  EXPECT_TRUE(requests_to(server, "/app/popup").empty());
  EXPECT_TRUE(no_app_window(".*\u2014.*"));
}

TEST_F(AppWindows, NewWindowLinkOfTheServerOpensWithTheSessionAndOtherSitesAreHandedOffOnce) {
  issuer.start();
  const std::string elsewhere = issuer.origin() + "/elsewhere";
  // The report page tries what an app window may not do, one after the other, then goes
  // on to a page of the web, which it may.
  serve_page(server, "/app/report", R"(<script>
(async () => {
  report({ report: 'loaded', cookie: document.cookie });
  const bridge = await call('print_page');
  report({ bridge });
  for (const target of ['file:///etc/passwd', 'velomir://localhost/index.html',
                        'velomir-ipc://localhost/print_page']) {
    location.href = target;
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    report({ tried: target, still: location.pathname });
  }
  report({ done: true });
})();
</script>)" + std::string(kAlive));
  std::string page = test_page(block("report", "href=\"/app/report\" target=\"_blank\"") +
                               block("elsewhere", "href=\"" + elsewhere + "\" target=\"_blank\"") +
                               block("control", std::string("href=\"") + kControl + "\"") + kAlive);
  server.http().Get("/app/", [page](const httplib::Request&, httplib::Response& response) {
    response.set_header("Set-Cookie", "session=s-7; Path=/app; HttpOnly");
    response.set_content(page, "text/html");
  });
  server.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  server.start();
  launch();

  // Another site's new-window link goes to the desktop, once: the control link that
  // follows it is the next thing the desktop gets.
  click(100, 75);
  ASSERT_TRUE(eventually([&] { return desktop.handled_urls().size() >= 1; }, 20s)) << app->stderr_text();
  EXPECT_EQ(handed_off_until_control(2), (std::vector<std::string>{elsewhere, kControl}));
  EXPECT_TRUE(requests_to(issuer, "/elsewhere").empty());

  click(100, 25);
  ASSERT_TRUE(eventually([&] { return !reports_with(server, "done").empty(); }, 30s))
      << what_happened(*app, server);
  auto requested = requests_to(server, "/app/report");
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_NE(header(requested[0], "Cookie").find("session=s-7"), std::string::npos);
  // An app window, titled with the page's title ("test", the test pages' own, isolated)
  // and its host (on Chromium with the page's title alone).
  const std::string titled = on_chromium() ? "test" : "\u2068test\u2069 \u2014 " + host_of(server);
  std::vector<std::string> popups;
  ASSERT_TRUE(eventually([&] {
    popups = app_windows_titled("\u2068test\u2069 \u2014 .*");
    return !popups.empty();
  }, 20s)) << [&] {
    std::string names;
    for (const std::string& id : desktop.windows(".*")) names += desktop.window_property(id, "_NET_WM_NAME") + "\n";
    return names;
  }();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_NE(desktop.window_property(popups[0], "_NET_WM_NAME").find(titled), std::string::npos);
  // No bridge, and nowhere but the web.
  EXPECT_EQ(reports_with(server, "bridge").at(0)["bridge"],
            (Json{{"ok", false}, {"value", "Command print_page not allowed by ACL"}}));
  // Had any of them been shown, the report page would have stopped beating.
  auto report_beats = [&] {
    std::size_t n = 0;
    for (const Json& beat : reports_with(server, "alive")) n += beat["page"] == "/app/report";
    return n;
  };
  const std::size_t beats = report_beats();
  EXPECT_TRUE(eventually([&] { return report_beats() >= beats + 5; }, 20s));
  EXPECT_EQ(reports_with(server, "tried").size(), 3u);
  EXPECT_NE(desktop.window_property(popups[0], "_NET_WM_NAME").find(titled), std::string::npos);

  // With the app window open, "main" still hands another site's link to the desktop for
  // a click in it (raised first: this display has no window manager to do it).
  desktop.xdotool({"windowraise", main_window});
  EXPECT_EQ(handed_off_until_control(2), (std::vector<std::string>{elsewhere, kControl, kControl}));

  // Closing "main" closes the app window too and ends the app.
  desktop.close_window(main_window);
  EXPECT_EQ(app->wait(20s), std::optional<int>(0)) << app->stderr_text();
}

// An app window's page that can't be reached shows the engine's failure there, in the
// app window; never the start page, and never an address made of nothing.
TEST_F(AppWindows, AFailedLoadShowsItsFailureInThatWindow) {
  // A port nobody listens on: the load fails at once, with no server to answer.
  const std::string unreachable = "127.0.0.1:" + std::to_string(free_port());
  serve_web_app(server, block("open") + R"(<script>
document.getElementById('open').addEventListener('click', (event) => {
  event.preventDefault();
  const popup = window.open('', 'gone', 'width=500,height=400');
  report({ opened: popup !== null });
  if (popup) popup.location = 'http://)" + unreachable + R"(/gone';
});
</script>)" + kAlive);
  launch();
  const std::size_t start_pages = requests_to(server, "/api/config").size();

  click(100, 25);
  ASSERT_TRUE(eventually([&] { return !reports_with(server, "opened").empty(); }, 30s)) << what_happened(*app, server);
  ASSERT_EQ(reports_with(server, "opened").at(0)["opened"], true);
  // The app window names the address that failed, as its title bar does for any page
  // (on Chromium, its error page names the host).
  const std::string named = on_chromium() ? "127.0.0.1" : unreachable;
  std::vector<std::string> failed;
  EXPECT_TRUE(eventually([&] {
    failed = desktop.windows(".*" + named + ".*");
    return !failed.empty();
  }, 30s)) << what_happened(*app, server);
  EXPECT_TRUE(desktop.windows(".*velomir://.*").empty()) << "no start page in an app window";
  EXPECT_TRUE(only_main_is_main());
  EXPECT_EQ(requests_to(server, "/api/config").size(), start_pages) << "nothing reconnected";
  EXPECT_TRUE(app->running());
}

// A window's title as a desktop shows it on one line of the paragraph direction `level`
// (the Unicode bidi algorithm, ICU's): its characters from left to right on the screen.
std::string on_screen(const std::string& title, UBiDiLevel level) {
  UErrorCode status = U_ZERO_ERROR;
  std::u16string text(title.size(), u'\0');
  int32_t length = 0;
  u_strFromUTF8(text.data(), static_cast<int32_t>(text.size()), &length, title.data(),
                static_cast<int32_t>(title.size()), &status);
  text.resize(length);
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, text.data(), length, level, nullptr, &status);
  std::u16string shown(text.size() + 1, u'\0');
  const int32_t shown_length = ubidi_writeReordered(bidi, shown.data(), static_cast<int32_t>(shown.size()),
                                                    UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
  ubidi_close(bidi);
  std::string utf8(4 * shown.size(), '\0');
  u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &length, shown.data(), shown_length, &status);
  if (U_FAILURE(status)) {
    std::string failed = "(ICU: ";
    failed += u_errorName(status);
    return failed += ')';
  }
  utf8.resize(length);
  return utf8;
}

// A page's title stands before its host in an app window's title, which the task bar
// shows. A right-to-left override in the title (after a stray pop of an isolate, which
// would end an isolate early) reversed the host; right-to-left text alone carries it to
// the other end. The title arrives isolated, without its controls: laid out, the host
// reads as written, after the title, whatever the title and the desktop's direction.
TEST_F(AppWindows, APageTitleCantReorderTheHostInTheWindowTitle) {
  if (on_chromium()) GTEST_SKIP() << "Chromium's windows are titled by their page alone";
  struct Titled {
    std::string path;
    std::string title;     // as the page writes it
    std::string isolated;  // as the window title carries it
  };
  const std::vector<Titled> pages = {
      {"/app/override", "\u2069\u202EInbox (3)", "\u2068Inbox (3)\u2069"},
      {"/app/hebrew", "\u05D3\u05D5\u05D0\u05E8 (3)", "\u2068\u05D3\u05D5\u05D0\u05E8 (3)\u2069"},
  };
  for (const Titled& page : pages) {
    const std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + page.title +
                             "</title></head><body>" + kAlive + "</body></html>";
    server.http().Get(page.path, [html](const httplib::Request&, httplib::Response& response) {
      response.set_content(html, "text/html");
    });
  }
  serve_web_app(server, block("override", "href=\"/app/override\" target=\"_blank\"") +
                            block("hebrew", "href=\"/app/hebrew\" target=\"_blank\"") + kAlive);
  launch();
  const std::string host = host_of(server);
  const std::string after = " \u2014 " + host;
  const std::string before = host + " \u2014 ";

  for (std::size_t n = 0; n < pages.size(); ++n) {
    const Titled& page = pages[n];
    // Raised first: this display has no window manager, and the last app window covers it.
    desktop.xdotool({"windowraise", main_window});
    click(100, 25 + 50 * static_cast<int>(n));
    const std::string expected = "_NET_WM_NAME(UTF8_STRING) = \"" + page.isolated + after + "\"\n";
    std::string names;
    ASSERT_TRUE(eventually([&] {
      names.clear();
      for (const std::string& id : desktop.windows(".*\u2014.*")) {
        const std::string name = desktop.window_property(id, "_NET_WM_NAME");
        if (name == expected) return true;
        names += name;
      }
      return false;
    }, 30s)) << page.path << " has no window titled " << expected << "only " << names << what_happened(*app, server);

    const std::string shown = page.isolated + after;
    const std::string unisolated = page.title + after;
    for (UBiDiLevel level : {UBiDiLevel{UBIDI_LTR}, UBiDiLevel{UBIDI_DEFAULT_LTR}}) {
      const std::string screen = on_screen(shown, level);
      EXPECT_EQ(screen.rfind(after), screen.size() - after.size()) << page.path << ": " << screen;
      const std::string attacked = on_screen(unisolated, level);
      EXPECT_EQ(attacked.find(after), std::string::npos) << page.path << ", not isolated: " << attacked;
    }
    const std::string rtl_screen = on_screen(shown, UBIDI_RTL);
    EXPECT_EQ(rtl_screen.find(before), 0u) << page.path << " on a right-to-left desktop: " << rtl_screen;
  }
  EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace velomir::e2e
