// The road of a start in the real engine: the start page connects, the web app loads,
// and links go where they should.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <httplib.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "tests/e2e/engine_processes.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

constexpr const char* kReportLoad = "<script>report({ loaded: location.href })</script>";

std::size_t loads_of(const TestServer& server, const std::string& href) {
  std::size_t n = 0;
  for (const auto& text : server.reports()) {
    auto report = nlohmann::json::parse(text, nullptr, false);
    n += report.is_object() && report.value("loaded", "") == href;
  }
  return n;
}

// Listens on 127.0.0.1:port and resets whoever connects, unanswered: a server
// that can't be reached, which still tells the test when it has been tried.
class HangUpListener {
 public:
  explicit HangUpListener(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    int on = 1;
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(socket_, 8) == 0;
  }
  ~HangUpListener() { ::close(socket_); }
  HangUpListener(const HangUpListener&) = delete;
  HangUpListener& operator=(const HangUpListener&) = delete;

  bool listening() const { return listening_; }

  // Waits for one connection and closes it at once; false when none came in time.
  bool hang_up_once(std::chrono::milliseconds timeout) {
    pollfd ready{socket_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(timeout.count())) != 1) return false;
    int peer = accept(socket_, nullptr, nullptr);
    if (peer < 0) return false;
    // Reset rather than close: a closed connection would hold the port in TIME_WAIT,
    // and the real server that follows could not listen on it.
    linger reset{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(peer);
    return true;
  }

 private:
  int socket_;
  bool listening_ = false;
};

TEST(Connect, UnreachableServerThenRetryLoadsTheWebApp) {
  Desktop desktop;
  const int port = free_port();
  auto unreachable = std::make_unique<HangUpListener>(port);
  ASSERT_TRUE(unreachable->listening());
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", "http://127.0.0.1:" + std::to_string(port) + "//"}});
  std::optional<std::string> window = desktop.find_app_window(20s);
  ASSERT_TRUE(window) << app->stderr_text();

  // The first attempt gets no answer; the page then waits for the user.
  ASSERT_TRUE(unreachable->hang_up_once(40s)) << app->stderr_text();
  unreachable.reset();
  TestServer server;
  server.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  server.http().Get("/app/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(test_page(kReportLoad), "text/html");
  });
  server.start_on(port);
  EXPECT_EQ(server.count("/api/config"), 0u);

  const std::string web_app = server.origin() + "/app/";
  ASSERT_TRUE(eventually([&] {
    desktop.xdotool({"windowfocus", "--sync", *window});
    desktop.xdotool({"key", "--clearmodifiers", "Return"});
    return loads_of(server, web_app) >= 1;
  }, 30s, 2s)) << app->stderr_text();
  EXPECT_EQ(loads_of(server, web_app), 1u);
  EXPECT_TRUE(desktop.handled_urls().empty());
}

// The app asks for the web app while its start page is still on the way, so the engine
// opens it in the web process it started for the start page instead of another.
TEST(Connect, TheWebAppOpensInTheOnlyWebProcess) {
  Desktop desktop;
  TestServer server;
  std::atomic<pid_t> app_pid{0};
  std::mutex mutex;
  std::vector<std::size_t> processes_at_request;
  server.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  server.http().Get("/app/", [&](const httplib::Request&, httplib::Response& response) {
    std::size_t processes = web_processes_of(app_pid.load()).size();
    {
      std::lock_guard lock(mutex);
      processes_at_request.push_back(processes);
    }
    response.set_content(test_page(kReportLoad), "text/html");
  });
  server.start();
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
  app_pid = app->pid();

  const std::string web_app = server.origin() + "/app/";
  ASSERT_TRUE(eventually([&] { return loads_of(server, web_app) >= 1; }, 40s))
      << what_happened(*app, server);
  EXPECT_EQ(web_processes_of(app->pid()).size(), 1u);
  std::lock_guard lock(mutex);
  EXPECT_EQ(processes_at_request, std::vector<std::size_t>{1});
  EXPECT_EQ(server.count("/api/config"), 1u);
}

// Links of every kind, clicked for real. Each link is a 50-pixel-high block, so link i
// sits at y = 50 i + 25.
std::string links_page(const std::string& other_origin) {
  const std::string links[] = {
      R"(<a href="https://example.org/other">other site</a>)",
      R"(<a href="http://example.org/blank" target="_blank">new tab</a>)",
      R"(<a href="#" onclick="window.open('https://example.org/popup'); return false">window.open</a>)",
      R"(<a href="mailto:team@velomir.test">mail</a>)",
      R"(<a href="tel:+31201234567">phone</a>)",
      R"(<a href="ftp://example.org/file">ftp</a>)",
      R"(<a href="file:///etc/hostname">file</a>)",
      "<a href=\"" + other_origin + "/page\">same host, other port</a>",
      R"(<a href="/app/second.html">same origin</a>)",
      R"(<a href="https://login.velomir.test/auth">issuer</a>)",
  };
  std::string html = "<style>a{display:block;height:50px;width:600px}</style>";
  for (const auto& link : links) html += link;
  // Loaded once it is on the screen: the test clicks its links next.
  return html + "<script>pageOnScreen.then(() => report({ loaded: location.href }))</script>";
}

class Links : public ::testing::Test {
 protected:
  void click(int index, bool ctrl = false) {
    const std::string y = std::to_string(50 * index + 25);
    if (ctrl) desktop.xdotool({"keydown", "ctrl"});
    desktop.xdotool({"mousemove", "--window", window, "100", y, "click", "1"});
    if (ctrl) desktop.xdotool({"keyup", "ctrl"});
  }

  Desktop desktop;
  TestServer other;
  TestServer server;
  std::unique_ptr<Process> app;
  std::string window;
};

TEST_F(Links, GoWhereTheyShould) {
  other.start();
  server.http().Get("/app/second.html", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(test_page(kReportLoad), "text/html");
  });
  serve_web_app(server, links_page(other.origin()),
                R"({"oidc":{"issuer":"https://login.velomir.test/realms/velomir"}})");
  app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
  const std::string web_app = server.origin() + "/app/";
  ASSERT_TRUE(eventually([&] { return loads_of(server, web_app) >= 1; }, 40s))
      << what_happened(*app, server);
  ASSERT_EQ(loads_of(server, web_app), 1u);
  window = desktop.find_app_window(5s).value();

  struct Case {
    int link;
    bool ctrl;
    std::string handed_off;  // empty: nothing may be opened
  } cases[] = {
      {0, false, "https://example.org/other"},
      {1, false, "http://example.org/blank"},
      {2, false, "https://example.org/popup"},
      {3, false, "mailto:team@velomir.test"},
      {4, false, "tel:+31201234567"},
      {5, false, ""},
      {6, false, ""},
      {7, false, other.origin() + "/page"},
      {8, true, ""},  // a page of the server's own origin: an app window of its own
  };
  std::size_t expected = 0;
  for (const auto& c : cases) {
    click(c.link, c.ctrl);
    if (c.handed_off.empty()) {
      std::this_thread::sleep_for(1500ms);
      EXPECT_EQ(desktop.handled_urls().size(), expected) << "link " << c.link;
      continue;
    }
    ++expected;
    ASSERT_TRUE(eventually([&] { return desktop.handled_urls().size() >= expected; }, 10s))
        << "link " << c.link;
    EXPECT_EQ(desktop.handled_urls().back(), c.handed_off);
  }
  // Nothing above moved the window, and no other page of the other origin was fetched.
  EXPECT_EQ(loads_of(server, web_app), 1u);
  EXPECT_EQ(other.requests().size(), 0u);

  // A page of the server's own origin stays in the app: Ctrl+click opened it in an app
  // window of its own.
  const std::string second = server.origin() + "/app/second.html";
  ASSERT_TRUE(eventually([&] { return loads_of(server, second) >= 1; }, 10s));
  EXPECT_EQ(loads_of(server, second), 1u);
  EXPECT_EQ(desktop.handled_urls().size(), expected);
}

TEST_F(Links, IssuerOriginIsAdmitted) {
  serve_web_app(server, links_page("http://127.0.0.1:9"),
                R"({"oidc":{"issuer":"https://login.velomir.test/realms/velomir"}})");
  app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
  ASSERT_TRUE(eventually([&] { return loads_of(server, server.origin() + "/app/") >= 1; }, 40s));
  window = desktop.find_app_window(5s).value();
  click(9);
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(desktop.handled_urls().empty());
}

TEST(Profile, CookiesSurviveARestart) {
  Desktop desktop;
  TestServer server;
  server.http().Get("/app/", [](const httplib::Request& request, httplib::Response& response) {
    if (!request.has_header("Cookie")) {
      response.set_header("Set-Cookie", "session=kickoff; Max-Age=86400; Path=/; HttpOnly");
    }
    response.set_content(test_page(kReportLoad), "text/html");
  });
  serve_web_app(server, kReportLoad);
  const std::string web_app = server.origin() + "/app/";
  for (int run = 1; run <= 2; ++run) {
    auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
    ASSERT_TRUE(eventually([&] { return loads_of(server, web_app) >= static_cast<std::size_t>(run); }, 40s))
        << app->stderr_text();
    ASSERT_EQ(loads_of(server, web_app), static_cast<std::size_t>(run));
    desktop.close_window(desktop.find_app_window(5s).value());
    ASSERT_EQ(app->wait(10s), std::optional<int>(0));
  }
  std::vector<std::string> cookies;
  for (const auto& request : server.requests()) {
    if (request.path == "/app/") {
      auto found = request.headers.find("Cookie");
      cookies.push_back(found == request.headers.end() ? "" : found->second);
    }
  }
  EXPECT_EQ(cookies, (std::vector<std::string>{"", "session=kickoff"}));
}

}  // namespace
}  // namespace velomir::e2e
