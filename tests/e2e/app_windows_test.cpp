// Windows the web app opens: sign-in popups and new windows of the server's own origin
// open in app windows of VeloMir, related to their opener; only for a click in the
// top-level document, one window per click; an app window shows its host, goes nowhere
// but the web, has no bridge, and closes with "main".
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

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

class AppWindows : public ::testing::Test {
 protected:
  void launch() {
    app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
    ASSERT_TRUE(eventually([&] { return !reports_with(server, "alive").empty(); }, 60s)) << app->stderr_text();
    main_window = desktop.find_window("VeloMir", 10s).value();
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
// reports first and waits for the answer: closing the page cancels a report still on
// its way, and the opener's message (which the test waits for) then comes after it.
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
  EXPECT_TRUE(eventually([&] { return desktop.windows("(.*\u2014.*|about:blank)").empty(); }, 20s));
  EXPECT_TRUE(eventually([&] { return desktop.windows("VeloMir") == std::vector<std::string>{main_window}; }, 20s));
  EXPECT_EQ(handed_off_until_control(1), std::vector<std::string>{kControl});
  EXPECT_EQ(requests_to(server, "/app/").size(), 1u);
  EXPECT_TRUE(app->running());
}

TEST_F(AppWindows, AFramesPopupOpensNothing) {
  // A third-party frame, after a real click inside it, tries a popup of the server's
  // own origin and a blank one: neither opens, and nothing goes to the desktop.
  serve_page(issuer, "/frame", block("go") + R"(<script>
document.getElementById('go').addEventListener('click', (event) => {
  event.preventDefault();
  const own = window.open(new URL(document.referrer).origin + '/app/popup', 'a', 'width=500,height=600');
  const blank = window.open('', 'b');
  report({ frame: 'tried', own: own !== null, blank: blank !== null });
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
  EXPECT_EQ(tried["own"], false);
  EXPECT_EQ(tried["blank"], false);
  EXPECT_EQ(handed_off_until_control(2), std::vector<std::string>{kControl});
  EXPECT_TRUE(requests_to(server, "/app/popup").empty());
  EXPECT_TRUE(desktop.windows(".*\u2014.*").empty());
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
  // An app window, titled with the page's title ("test", the test pages' own) and its host.
  std::vector<std::string> popups;
  ASSERT_TRUE(eventually([&] {
    popups = desktop.windows("test \u2014 .*");
    return !popups.empty();
  }, 20s)) << [&] {
    std::string names;
    for (const std::string& id : desktop.windows(".*")) names += desktop.window_property(id, "_NET_WM_NAME") + "\n";
    return names;
  }();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_NE(desktop.window_property(popups[0], "_NET_WM_NAME").find("test \u2014 " + host_of(server)),
            std::string::npos);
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
  EXPECT_NE(desktop.window_property(popups[0], "_NET_WM_NAME").find("test \u2014 " + host_of(server)),
            std::string::npos);


  // Closing "main" closes the app window too and ends the app.
  desktop.close_window(main_window);
  EXPECT_EQ(app->wait(20s), std::optional<int>(0)) << app->stderr_text();
}

}  // namespace
}  // namespace velomir::e2e
