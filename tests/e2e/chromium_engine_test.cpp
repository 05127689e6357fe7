// VeloMir on the system's Chromium, end to end: the real velomir with VELOMIR_ENGINE set
// to chromium under Xvfb, real servers on 127.0.0.1, the recording notification server
// on a private session bus and the test default handler. Every wait is on something a
// peer saw (a page's report, a server's log, a recorded notification, an X window, an
// exit); a deadline only ends a wait that would otherwise hang.
#include <signal.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "config/app_config.hpp"
#include "tests/e2e/copied_text.hpp"
#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/web_app_fixture.hpp"
#include "tests/e2e/web_app_server.hpp"
#include "tests/fixtures/notification_server/notification_server_process.hpp"

namespace velomir::e2e {
namespace {

using test_fixtures::NotificationServerProcess;
using test_fixtures::NotifyReplies;

Environment on_chromium(Environment extra = {}) {
  extra["VELOMIR_ENGINE"] = "chromium";
  return extra;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The words of a process's command line. Chromium's helpers rewrite theirs into one
// text with spaces, so both NULs and spaces part the words.
std::vector<std::string> command_line_of(pid_t pid) {
  std::string text = read_text("/proc/" + std::to_string(pid) + "/cmdline");
  std::replace(text.begin(), text.end(), '\0', ' ');
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

bool has_word(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The processes of velomir's Chromium (the browser has no --type): every one of them
// names the profile on its command line. A process that has ended (a zombie) has no
// command line left.
std::vector<pid_t> chromium_processes(const Desktop& desktop, const std::string& type = "") {
  const std::string profile = "--user-data-dir=" + desktop.environment().at("XDG_DATA_HOME") + "/" +
                              std::string(config::kIdentifier) + "/chromium";
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::vector<std::string> words = command_line_of(static_cast<pid_t>(std::stoi(pid)));
    if (!has_word(words, profile)) continue;
    const bool browser = std::none_of(words.begin(), words.end(), [](const std::string& word) {
      return word.rfind("--type=", 0) == 0;
    });
    if (type.empty() || (type == "browser" ? browser : has_word(words, "--type=" + type))) {
      found.push_back(static_cast<pid_t>(std::stoi(pid)));
    }
  }
  closedir(proc);
  return found;
}

// The visible X windows of the desktop entry's class: Chromium's windows of VeloMir's.
std::vector<std::string> chromium_windows(const Desktop& desktop) {
  std::istringstream lines(desktop.xdotool({"search", "--onlyvisible", "--class", std::string(config::kIdentifier)}));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

// Every report a page POSTed to `server` with member `key`, oldest first.
std::vector<nlohmann::json> reports_with(const TestServer& server, const std::string& key) {
  std::vector<nlohmann::json> found;
  for (const std::string& text : server.reports()) {
    nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
    if (report.is_object() && report.contains(key)) found.push_back(std::move(report));
  }
  return found;
}

std::size_t loads_of(const TestServer& server, const std::string& href) {
  std::size_t n = 0;
  for (const nlohmann::json& report : reports_with(server, "loaded")) n += report["loaded"] == href;
  return n;
}

// The page says what it got and how large its view is, again whenever that changes.
constexpr const char* kReportLoadAndSize = R"HTML(<script>
report({ loaded: location.href, width: innerWidth, height: innerHeight });
addEventListener('resize', () => report({ width: innerWidth, height: innerHeight }));
</script>)HTML";

// Without VELOMIR_ENGINE the program runs on the system's Chromium when it is
// installed, and says how to choose WebKitGTK.
TEST(ChromiumEngine, WithoutARequestTheProgramRunsChromiumAndSaysHowToChooseWebKit) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, kReportLoadAndSize);
  auto app = desktop.launch_velomir({{"VELOMIR_ENGINE", ""}, {"VELOMIR_SERVER", server.origin()}});
  ASSERT_TRUE(eventually([&] { return loads_of(server, server.origin() + "/app/") >= 1; }, 40s))
      << what_happened(*app, server);
  EXPECT_FALSE(chromium_processes(desktop, "browser").empty()) << app->stderr_text();
  EXPECT_NE(app->stderr_text().find("engine: Chromium ("), std::string::npos) << app->stderr_text();
  EXPECT_NE(app->stderr_text().find("VELOMIR_ENGINE=webkit runs WebKitGTK"), std::string::npos)
      << app->stderr_text();
}

// Asked for, the program runs on the system's Chromium and needs no word for it.
TEST(ChromiumEngine, TheStartPageConnectsAndTheWebAppLoadsInAWindowOfTheEntrysClass) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, kReportLoadAndSize);
  auto app = desktop.launch_velomir({{"VELOMIR_ENGINE", "chromium"}, {"VELOMIR_SERVER", server.origin()}});

  const std::string web_app = server.origin() + "/app/";
  ASSERT_TRUE(eventually([&] { return loads_of(server, web_app) >= 1; }, 40s)) << what_happened(*app, server);
  EXPECT_EQ(server.count("/api/config"), 1u);
  EXPECT_EQ(app->stderr_text().find("engine: "), std::string::npos) << app->stderr_text();

  // The page's view has the window's inner size of the first start.
  EXPECT_TRUE(eventually([&] {
    std::vector<nlohmann::json> sizes = reports_with(server, "width");
    return !sizes.empty() && sizes.back()["width"] == 1180 && sizes.back()["height"] == 820;
  }, 20s)) << server.reports().back();

  // The class part of WM_CLASS is what the desktop entry's StartupWMClass names.
  std::optional<std::string> window = desktop.find_window("test", 10s);
  ASSERT_TRUE(window);
  EXPECT_NE(desktop.window_property(*window, "WM_CLASS").find("\"" + std::string(config::kIdentifier) + "\""),
            std::string::npos)
      << desktop.window_property(*window, "WM_CLASS");
  EXPECT_TRUE(desktop.handled_urls().empty());
}

TEST(ChromiumEngine, TheStartPageSaysSoWhenTheServerCantBeReached) {
  Desktop desktop;
  auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_SERVER", "http://127.0.0.1:" + std::to_string(free_port())}}));
  std::optional<std::string> window = desktop.find_window("VeloMir", 30s);
  ASSERT_TRUE(window) << app->stderr_text();
  const std::string unreachable = "Buitenspel! VeloMir is nu niet bereikbaar.";
  EXPECT_NE(copy_until(desktop, *window, unreachable, 30s).find(unreachable), std::string::npos)
      << app->stderr_text();
}

// A load of an admitted page that fails (nothing listens at the sign-in server) brings
// the start page back, which says the server can't be reached.
TEST(ChromiumEngine, AFailedLoadOfAnAdmittedPageBringsTheStartPageBack) {
  Desktop desktop;
  const std::string issuer = "https://localhost:" + std::to_string(free_port());
  TestServer server;
  serve_web_app(server,
                "<script>report({ loaded: location.href }).then(() => { location.href = '" + issuer +
                    "/login'; });</script>",
                R"({"oidc":{"issuer":")" + issuer + R"(/realms/velomir"}})");
  auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_SERVER", server.origin()}}));
  ASSERT_TRUE(find_report(server, "loaded", 40s)) << what_happened(*app, server);
  // The start page's title is the window's again once it is back.
  std::optional<std::string> window = desktop.find_window("VeloMir", 30s);
  ASSERT_TRUE(window) << app->stderr_text();
  const std::string unreachable = "Buitenspel! VeloMir is nu niet bereikbaar.";
  EXPECT_NE(copy_until(desktop, *window, unreachable, 30s).find(unreachable), std::string::npos)
      << app->stderr_text();
}

// A frame of the same site in the web app, but of another origin: Chromium runs it in
// the page's process with the bridge object, and the bridge judges it by its own origin.
constexpr const char* kFramePage = R"HTML(<script>
call('notify', { title: 'from a frame', body: 'refused' }).then((answer) => report({ frame: answer }));
</script>)HTML";

constexpr const char* kFrameAction = R"JS(
velomirTest.actions.frame = (step) => new Promise((resolve) => {
  const frame = document.createElement('iframe');
  frame.src = step.src;
  frame.onload = () => resolve(true);
  document.body.appendChild(frame);
});
)JS";

TEST(ChromiumEngine, NotifyShowsANotificationWhenTheWindowIsNotInFrontAndAFrameOfAnotherOriginIsRefused) {
  Desktop desktop;
  WindowManager window_manager(desktop);
  ASSERT_FALSE(window_manager.failure()) << *window_manager.failure();
  auto notifications = NotificationServerProcess::start(fixture_binary("velomir-test-notification-server"),
                                                        desktop.bus(), desktop.home() + "/notifications.log",
                                                        NotifyReplies::answer);
  ASSERT_TRUE(notifications) << notifications.error().message;
  TestServer other;
  other.http().Get("/frame", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(test_page(kFramePage), "text/html");
  });
  other.start();
  ScriptedWebApp app(kFrameAction);
  ASSERT_TRUE(app.launch(desktop, on_chromium()));
  std::optional<std::string> window = desktop.find_window("Scripted web app", 20s);
  ASSERT_TRUE(window);
  PlainWindow another(desktop, "Another application");
  ASSERT_FALSE(another.id().empty());

  const auto notify = [](const std::string& title) {
    return bridge_call("notify", {{"title", title}, {"body", "body of " + title}});
  };
  desktop.xdotool({"windowactivate", "--sync", *window});
  Json in_front = app.run({{"wait", {{"focus", true}, {"visibility", "visible"}}},
                           {"calls", {bridge_call("enable_notifications"), notify("in front")}}});
  ASSERT_TRUE(in_front.value("held", false)) << in_front.dump();
  EXPECT_EQ(in_front["answers"], Json::array({fulfilled(true), fulfilled(nullptr)}));

  desktop.xdotool({"windowactivate", "--sync", another.id()});
  Json behind = app.run({{"wait", {{"focus", false}}}, {"calls", {notify("behind")}}});
  ASSERT_TRUE(behind.value("held", false)) << behind.dump();
  EXPECT_EQ(behind["answers"], Json::array({fulfilled(nullptr)}));
  // Only the call made while the window was not in front shows.
  EXPECT_TRUE(eventually([&] { return !(**notifications).summaries().empty(); }, 10s));
  EXPECT_EQ((**notifications).summaries(), std::vector<std::string>{"behind"});

  Json framed = app.run({{"action", "frame"}, {"src", other.origin() + "/frame"}});
  ASSERT_EQ(framed.value("value", false), true) << framed.dump();
  std::optional<nlohmann::json> refused = find_report(other, "frame", 20s);
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["frame"], rejected("Command notify not allowed by ACL"));
  EXPECT_EQ((**notifications).summaries(), std::vector<std::string>{"behind"});
}

TEST(ChromiumEngine, ALinkToAnotherSiteGoesToTheDesktopOnlyAfterARealClickAndAScriptSendsNoRequest) {
  Desktop desktop;
  TestServer elsewhere;
  elsewhere.start();
  TestServer server;
  // The page first sets off to the other site on its own; it then reports, and the
  // test clicks its link.
  serve_web_app(server, "<a id=link href=\"" + elsewhere.origin() +
                            "/clicked\" style=\"display:block;width:600px;height:200px\">elsewhere</a><script>"
                            "location.href = '" + elsewhere.origin() + "/by-itself';"
                            "pageOnScreen.then(() => report({ loaded: location.href }));</script>");
  auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_SERVER", server.origin()}}));
  const std::string web_app = server.origin() + "/app/";
  ASSERT_TRUE(eventually([&] { return loads_of(server, web_app) >= 1; }, 40s)) << what_happened(*app, server);
  std::optional<std::string> window = desktop.find_window("test", 10s);
  ASSERT_TRUE(window);

  desktop.xdotool({"mousemove", "--window", *window, "100", "100", "click", "1"});
  ASSERT_TRUE(eventually([&] { return !desktop.handled_urls().empty(); }, 20s)) << app->stderr_text();
  EXPECT_EQ(desktop.handled_urls(), std::vector<std::string>{elsewhere.origin() + "/clicked"});
  // Neither the page's own navigation nor the click sent anything to the other site,
  // and the web app stayed where it was.
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_EQ(loads_of(server, web_app), 1u);
}

// A frame of another site runs in a process of its own, apart from the page's: it still
// has the bridge object (and is refused by its origin), and a click in it is a press in
// the page, so its link to the top goes to the desktop. Chromium routes a click to such
// a frame only once it has drawn it: the test clicks the frame's pad until the frame
// says it got a click, and only then its link.
TEST(ChromiumEngine, AFrameOfAnotherSiteIsJudgedByItsOriginAndAClickInItCounts) {
  Desktop desktop;
  TestServer elsewhere;
  elsewhere.start();
  TestServer other;
  other.http().Get("/frame", [&elsewhere](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        test_page("<a href=\"" + elsewhere.origin() +
                  "/from-the-frame\" target=\"_top\" style=\"display:block;height:200px\">top</a>"
                  "<div id=pad style=\"height:200px\">pad</div><script>"
                  "pad.addEventListener('pointerdown', () => report({ pad: true }));"
                  "call('notify', { title: 't', body: 'b' }).then("
                  "(answer) => report({ frame: answer, origin: location.origin }));</script>"),
        "text/html");
  });
  other.start();
  TestServer server;
  const std::string frame = "http://localhost:" + std::to_string(other.port()) + "/frame";
  serve_web_app(server, "<iframe src=\"" + frame +
                            "\" style=\"border:0;width:600px;height:400px\"></iframe>"
                            "<script>report({ loaded: location.href })</script>");
  auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_SERVER", server.origin()}}));
  std::optional<nlohmann::json> refused = find_report(other, "frame", 40s);
  ASSERT_TRUE(refused) << what_happened(*app, server);
  EXPECT_EQ((*refused)["origin"], "http://localhost:" + std::to_string(other.port()));
  EXPECT_EQ((*refused)["frame"], rejected("Command notify not allowed by ACL"));
  std::optional<std::string> window = desktop.find_window("test", 10s);
  ASSERT_TRUE(window);

  // The page starts at the window's top, or below the 56 px info bar Chromium shows a
  // root user for --no-sandbox: 300 px down is in the pad (200 to 400), 100 px down in
  // the link above it, either way.
  ASSERT_TRUE(eventually([&] {
    desktop.xdotool({"mousemove", "--window", *window, "100", "300", "click", "1"});
    return find_report(other, "pad", 500ms).has_value();
  }, 20s)) << app->stderr_text();
  desktop.xdotool({"mousemove", "--window", *window, "100", "100", "click", "1"});
  ASSERT_TRUE(eventually([&] { return !desktop.handled_urls().empty(); }, 20s)) << app->stderr_text();
  EXPECT_EQ(desktop.handled_urls(), std::vector<std::string>{elsewhere.origin() + "/from-the-frame"});
  EXPECT_TRUE(elsewhere.requests().empty());
}

// A new window for another site (a link to "_blank", window.open from a click) goes to
// the desktop after the click, and no window of Chromium's stays; window.open on the
// page's own opens nothing and hands nothing off.
TEST(ChromiumEngine, ANewWindowForAnotherSiteGoesToTheDesktopOnlyAfterAClickAndNoUnguardedWindowStays) {
  Desktop desktop;
  TestServer elsewhere;
  elsewhere.start();
  TestServer server;
  serve_web_app(server, "<a href=\"" + elsewhere.origin() +
                            "/blank\" target=\"_blank\" style=\"display:block;width:600px;height:200px\">blank</a>"
                            "<div id=pad style=\"height:200px\">open</div><script>"
                            "pad.addEventListener('click', () => window.open('" + elsewhere.origin() + "/opened'));"
                            "window.open('" + elsewhere.origin() + "/by-itself');"
                            "pageOnScreen.then(() => report({ loaded: location.href }));</script>");
  auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_SERVER", server.origin()}}));
  ASSERT_TRUE(find_report(server, "loaded", 40s)) << what_happened(*app, server);
  std::optional<std::string> window = desktop.find_window("test", 10s);
  ASSERT_TRUE(window);

  desktop.xdotool({"mousemove", "--window", *window, "100", "100", "click", "1"});
  ASSERT_TRUE(eventually([&] { return desktop.handled_urls().size() >= 1; }, 20s)) << app->stderr_text();
  desktop.xdotool({"mousemove", "--window", *window, "100", "300", "click", "1"});
  ASSERT_TRUE(eventually([&] { return desktop.handled_urls().size() >= 2; }, 20s)) << app->stderr_text();
  EXPECT_EQ(desktop.handled_urls(),
            (std::vector<std::string>{elsewhere.origin() + "/blank", elsewhere.origin() + "/opened"}));
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_TRUE(eventually([&] { return chromium_windows(desktop).size() == 1; }, 10s));
}

// A Chromium started on VeloMir's profile by someone else hands its pages to the running
// one, which would show them in windows nothing guards: they are closed before they load.
TEST(ChromiumEngine, AChromiumStartedOnTheProfileOpensNoUnguardedWindow) {
  Desktop desktop;
  TestServer elsewhere;
  elsewhere.start();
  TestServer server;
  serve_web_app(server, kReportLoadAndSize);
  auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_SERVER", server.origin()}}));
  ASSERT_TRUE(find_report(server, "loaded", 40s)) << what_happened(*app, server);
  ASSERT_EQ(chromium_windows(desktop).size(), 1u);

  const std::string profile = desktop.environment().at("XDG_DATA_HOME") + "/" + std::string(config::kIdentifier) +
                              "/chromium";
  std::vector<std::string> second{"chromium", "--user-data-dir=" + profile, "--app=" + elsewhere.origin() + "/app",
                                  elsewhere.origin() + "/tab"};
  if (geteuid() == 0) second.push_back("--no-sandbox");
  int status = -1;
  run(second, desktop.environment(), &status);
  EXPECT_EQ(status, 0);
  // The running Chromium has been told of the pages once the second one has ended; the
  // windows it made for them go, and their pages never ask for anything.
  EXPECT_TRUE(eventually([&] { return chromium_windows(desktop).size() == 1; }, 10s));
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_TRUE(app->running());
}

// Chromium gives a mail address to the desktop by itself (xdg-open), even one a page set
// off to on its own; in VeloMir only the window's rules and a real click do. As a GNOME
// session, xdg-open would reach the test handler too.
TEST(ChromiumEngine, AMailAddressGoesToTheDesktopOnlyAfterARealClick) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, "<a href=\"mailto:team@velomir.test\" style=\"display:block;width:600px;height:200px\">mail</a>"
                        "<script>location.href = 'mailto:by-itself@velomir.test';"
                        "pageOnScreen.then(() => report({ loaded: location.href }));</script>");
  auto app = desktop.launch_velomir(
      on_chromium({{"VELOMIR_SERVER", server.origin()}, {"XDG_CURRENT_DESKTOP", "GNOME"}}));
  ASSERT_TRUE(find_report(server, "loaded", 40s)) << what_happened(*app, server);
  std::optional<std::string> window = desktop.find_window("test", 10s);
  ASSERT_TRUE(window);

  desktop.xdotool({"mousemove", "--window", *window, "100", "100", "click", "1"});
  ASSERT_TRUE(eventually([&] { return !desktop.handled_urls().empty(); }, 20s)) << app->stderr_text();
  EXPECT_EQ(desktop.handled_urls(), std::vector<std::string>{"mailto:team@velomir.test"});
}

// Listens on 127.0.0.1 as a proxy would, and keeps the first line of every request it
// gets (answered 502): what Chromium sent towards the network.
class RecordingProxy {
 public:
  RecordingProxy() {
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      lines_.push_back(request.method + " " + request.target);
      response.status = 502;
      return httplib::Server::HandlerResponse::Handled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    eventually([this] { return server_.is_running(); }, 5s, 5ms);
  }
  ~RecordingProxy() {
    server_.stop();
    thread_.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Every way a page may ask for the built-in origin, then a request that must pass the
// proxy: once that one has come, nothing before it went out.
constexpr const char* kBuiltinAttempts = R"HTML(<script>
(async () => {
  const builtin = 'https://velomir.invalid';
  const settled = (promise) => promise.then(() => 'loaded', () => 'failed');
  const image = new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve('loaded');
    img.onerror = () => resolve('failed');
    img.src = builtin + '/start.css';
  });
  const frame = new Promise((resolve) => {
    const f = document.createElement('iframe');
    f.onload = () => resolve('loaded');
    f.src = builtin + '/index.html';
    document.body.appendChild(f);
  });
  const outcomes = {
    fetch: await settled(fetch(builtin + '/index.html')),
    cors: await settled(fetch(builtin + '/start.js', { mode: 'no-cors' })),
    image: await image,
    frame: await frame,
  };
  location.href = builtin + '/index.html';
  await new Promise((resolve) => setTimeout(resolve, 0));
  outcomes.control = await settled(fetch('http://proxied.test/control', { mode: 'no-cors' }));
  await report({ attempts: outcomes });
})();
</script>)HTML";

TEST(ChromiumEngine, TheBuiltInOriginIsNeverAskedOverTheNetwork) {
  Desktop desktop;
  RecordingProxy proxy;
  TestServer server;
  serve_web_app(server, kBuiltinAttempts);
  auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_SERVER", server.origin()},
                                                 {"http_proxy", proxy.address()},
                                                 {"https_proxy", proxy.address()},
                                                 {"no_proxy", "127.0.0.1"}}));
  std::optional<nlohmann::json> attempts = find_report(server, "attempts", 40s);
  ASSERT_TRUE(attempts) << what_happened(*app, server);
  EXPECT_EQ((*attempts)["attempts"]["fetch"], "failed");
  EXPECT_EQ((*attempts)["attempts"]["cors"], "failed");
  EXPECT_EQ((*attempts)["attempts"]["image"], "failed");
  // What Chromium asks of Google by itself passes the proxy too; nothing of the
  // built-in origin does.
  const std::vector<std::string> lines = proxy.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GET http://proxied.test/control"), lines.end());
  for (const std::string& line : lines) EXPECT_EQ(line.find("velomir.invalid"), std::string::npos) << line;
  EXPECT_TRUE(desktop.handled_urls().empty());
}

TEST(ChromiumEngine, ClosingTheWindowEndsTheAppWithStatusZeroAndChromiumWithIt) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, kReportLoadAndSize);
  auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_SERVER", server.origin()}}));
  ASSERT_TRUE(find_report(server, "loaded", 40s)) << what_happened(*app, server);
  std::optional<std::string> window = desktop.find_window("test", 10s);
  ASSERT_TRUE(window);
  ASSERT_FALSE(chromium_processes(desktop).empty());

  desktop.close_window(*window);
  EXPECT_EQ(app->wait(20s), std::optional<int>(0)) << app->stderr_text();
  EXPECT_TRUE(eventually([&] { return chromium_processes(desktop).empty(); }, 5s));
}

TEST(ChromiumEngine, AStopSignalEndsTheAppWithStatusZeroAndLeavesNoChromiumProcess) {
  const std::pair<const char*, int> signals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const auto& [name, signal] : signals) {
    SCOPED_TRACE(name);
    Desktop desktop;
    TestServer server;
    serve_web_app(server, kReportLoadAndSize);
    auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_SERVER", server.origin()}}));
    ASSERT_TRUE(find_report(server, "loaded", 40s)) << what_happened(*app, server);
    ASSERT_FALSE(chromium_processes(desktop).empty());

    kill(app->pid(), signal);
    EXPECT_EQ(app->wait(20s), std::optional<int>(0)) << app->stderr_text();
    EXPECT_EQ(chromium_processes(desktop), std::vector<pid_t>{});
  }
}

TEST(ChromiumEngine, ChromiumEndingByItselfEndsTheAppWithALineAndAFailureStatus) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, kReportLoadAndSize);
  auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_SERVER", server.origin()}}));
  ASSERT_TRUE(find_report(server, "loaded", 40s)) << what_happened(*app, server);
  std::vector<pid_t> browsers = chromium_processes(desktop, "browser");
  ASSERT_EQ(browsers.size(), 1u);

  kill(browsers.front(), SIGKILL);
  std::optional<int> status = app->wait(20s);
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_NE(app->stderr_text().find("VeloMir: Chromium ended unexpectedly"), std::string::npos) << app->stderr_text();
}

// The renderer of the web app crashes: the start page comes back, reconnects and
// shows the web app again.
TEST(ChromiumEngine, ACrashedRendererBringsThePageBack) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, kReportLoadAndSize);
  auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_SERVER", server.origin()}}));
  const std::string web_app = server.origin() + "/app/";
  ASSERT_TRUE(eventually([&] { return loads_of(server, web_app) >= 1; }, 40s)) << what_happened(*app, server);

  std::vector<pid_t> renderers = chromium_processes(desktop, "renderer");
  ASSERT_FALSE(renderers.empty());
  for (pid_t renderer : renderers) kill(renderer, SIGSEGV);
  ASSERT_TRUE(eventually([&] { return loads_of(server, web_app) >= 2; }, 40s)) << what_happened(*app, server);
  EXPECT_EQ(server.count("/api/config"), 2u);
  EXPECT_TRUE(app->running());
}

TEST(ChromiumEngine, AskingForChromiumWhereThereIsNoneIsAFatalStartUpFailureNamingThePackage) {
  Desktop desktop;
  auto app = desktop.launch_velomir(on_chromium({{"VELOMIR_CHROMIUM", "/nonexistent"}}));
  EXPECT_EQ(app->wait(20s), std::optional<int>(101));
  EXPECT_NE(app->stderr_text().find("the Debian package chromium"), std::string::npos) << app->stderr_text();
}

}  // namespace
}  // namespace velomir::e2e
