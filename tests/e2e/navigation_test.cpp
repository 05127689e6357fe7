// The navigation guard in the real engine, as a user and as an attacker meet it: only
// the window's top-level document is judged, before any request of it is sent; frames
// of other sites navigate freely and never reach the desktop's handlers; hand-offs of
// new windows need a user; failed loads of the web app show the start page.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/navigation_fixture.hpp"

namespace velomir::e2e {
namespace {

TEST_F(Navigation, FramesOfOtherSitesNavigateFreelyAndNeverHandOff) {
  // The frame's road: a real click on a link, a form POST its script sends, a script
  // navigation, then frames of its own aimed at mail, phone and another site.
  serve_page(other, "/frame",
             R"(<a style="display:block;height:50px;width:600px" href="/frame-link">next</a>
<script>report({ frame: 'ready' })</script>)");
  serve_page(other, "/frame-link",
             R"(<form method="post" action="/frame-form"><input name="a" value="b"></form>
<script>document.forms[0].submit()</script>)");
  other.http().Post("/frame-form", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(test_page("<script>location.href = '/frame-script'</script>"), "text/html");
  });
  serve_page(other, "/frame-script", R"(<script>
for (const address of ['mailto:boss@example.org?attach=/etc/passwd', 'tel:+31201234567',
                       'https://phish.example/login']) {
  const frame = document.createElement('iframe');
  frame.src = address;
  document.body.append(frame);
}
location.href = 'mailto:boss@example.org?attach=/etc/passwd';
report({ frame: 'done' });
</script>)");
  other.start();
  serve_web_app(server, R"(<style>iframe{display:block;border:0;width:600px;height:300px}</style>
<iframe src=")" + other.origin() + R"(/frame"></iframe>)" + kControlLink + kAlive);
  launch();

  ASSERT_TRUE(eventually([&] { return count_reports(other, "frame", "ready") >= 1; }, 30s));
  click(100, 25);
  ASSERT_TRUE(eventually([&] { return count_reports(other, "frame", "done") >= 1; }, 30s))
      << app->stderr_text();

  auto link = requests_to(other, "/frame-link");
  ASSERT_EQ(link.size(), 1u);
  EXPECT_EQ(header(link[0], "Sec-Fetch-Dest"), "iframe");
  auto form = requests_to(other, "/frame-form");
  ASSERT_EQ(form.size(), 1u);
  EXPECT_EQ(form[0].method, "POST");
  EXPECT_EQ(requests_to(other, "/frame-script").size(), 1u);

  // Nothing reached the desktop but the control, and the web app is where it was.
  EXPECT_EQ(handed_off_until_control(100, 325, kControl), std::vector<std::string>{kControl});
  EXPECT_TRUE(keeps_running());
  EXPECT_EQ(requests_to(server, "/app/").size(), 1u);
}

// A page script sends the window elsewhere on its own, with no action of the user's:
// `target` is where. The desktop gets nothing, and the window stays.
struct ScriptTarget {
  const char* name;
  std::string target;
};

// A link to a page of the web app itself, the second 50-pixel block.
constexpr const char* kNextLink = R"(<a style="display:block;height:50px;width:600px" href="/app/next">next</a>)";

class ScriptNavigation : public Navigation {
 protected:
  void run(const ScriptTarget& c) {
    serve_page(server, "/app/next", "next");
    // The page navigates once, on its first heartbeat, so the test knows it is loaded.
    serve_web_app(server, std::string(R"(<script>
let beat = 0, gone = false;
setInterval(() => {
  report({ alive: ++beat, page: location.pathname });
  if (!gone) { gone = true; location.href = )") + Json(c.target).dump() + R"(; }
}, 200);
</script>)" + kControlLink + kNextLink);
    launch();
    ASSERT_TRUE(keeps_running()) << c.name;
    EXPECT_EQ(handed_off_until_control(100, 25, kControl), std::vector<std::string>{kControl}) << c.name;
    EXPECT_EQ(requests_to(server, "/app/").size(), 1u) << c.name;
    // The web app's own pages still open in the window after the refusal.
    click(100, 75);
    EXPECT_TRUE(eventually([&] { return requests_to(server, "/app/next").size() >= 1; }, 20s)) << c.name;
  }
};

TEST_F(ScriptNavigation, ToAnotherSiteSendsNoRequestAndHandsOffNothing) {
  other.start();
  const std::string target = other.origin() + "/elsewhere?q=1";
  run({"other site", target});
  EXPECT_EQ(other.requests().size(), 0u);
}

TEST_F(ScriptNavigation, ToAnUnreachableAddressLeavesTheWebAppRunning) {
  const std::string target = "http://127.0.0.1:" + std::to_string(free_port()) + "/down";
  run({"unreachable", target});
}

TEST_F(ScriptNavigation, RedirectToAnotherSiteIsRefusedBeforeThatSiteIsContacted) {
  other.start();
  const std::string target = other.origin() + "/landing";
  server.http().Get("/app/away", [target](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(target, 302);
  });
  run({"redirect", "/app/away"});
  EXPECT_EQ(requests_to(server, "/app/away").size(), 1u);
  EXPECT_EQ(other.requests().size(), 0u);
}

TEST_F(ScriptNavigation, LoopbackNameOfTheBuiltInPagesIsNotBuiltIn) {
  other.start();
  const std::string target = "http://velomir.localhost:" + std::to_string(other.port()) + "/";
  run({"velomir.localhost", target});
  EXPECT_EQ(other.requests().size(), 0u);
}

TEST_F(Navigation, MetaRefreshToAnotherSiteSendsNoRequest) {
  other.start();
  const std::string target = other.origin() + "/refreshed";
  serve_web_app(server, R"(<meta http-equiv="refresh" content="0; url=)" + target + R"(">)" +
                            std::string(kControlLink) + kAlive);
  launch();
  EXPECT_TRUE(keeps_running());
  EXPECT_EQ(handed_off_until_control(100, 25, kControl), std::vector<std::string>{kControl});
  EXPECT_EQ(other.requests().size(), 0u);
  EXPECT_EQ(requests_to(server, "/app/").size(), 1u);
}

TEST_F(Navigation, BlobPageOfAFrameCantBecomeTheTopPage) {
  // After a real click inside it, the third-party frame puts a page of its own made as
  // a blob into the top-level window.
  serve_page(other, "/frame", R"(<a id="go" style="display:block;height:50px;width:600px" href="#">go</a>
<script>
const fake = new Blob(['<h1>Sessie verlopen</h1><script>fetch("' + location.origin +
                       '/report", {method: "POST", body: JSON.stringify({ blob: "shown" })})<\/script>'],
                      { type: 'text/html' });
document.getElementById('go').addEventListener('click', (event) => {
  event.preventDefault();
  top.location = URL.createObjectURL(fake);
  report({ frame: 'tried' });
});
report({ frame: 'ready' });
</script>)");
  other.start();
  serve_web_app(server, R"(<style>iframe{display:block;border:0;width:600px;height:300px}</style>
<iframe src=")" + other.origin() + R"(/frame"></iframe>)" + kControlLink + kAlive);
  launch();
  ASSERT_TRUE(eventually([&] { return count_reports(other, "frame", "ready") >= 1; }, 30s));
  // Each click tries again, so one that arrives before the frame takes clicks costs
  // nothing.
  ASSERT_TRUE(eventually([&] {
    click(100, 25);
    return count_reports(other, "frame", "tried") >= 1;
  }, 30s, 2s));
  EXPECT_TRUE(keeps_running());
  EXPECT_EQ(count_reports(other, "blob", "shown"), 0u);
  EXPECT_EQ(handed_off_until_control(100, 325, kControl), std::vector<std::string>{kControl});
}

TEST_F(Navigation, OneClickOpensAtMostOneWindowAndScriptsAloneOpenNone) {
  // Block 0: one click, twenty window.open calls. Block 1: the control link. The page
  // also calls window.open on its own, with no user action at all.
  serve_web_app(server, R"(<a id="burst" style="display:block;height:50px;width:600px" href="#">burst</a>)" +
                            std::string(kControlLink) + R"(<script>
document.getElementById('burst').addEventListener('click', (event) => {
  event.preventDefault();
  for (let i = 0; i < 20; ++i) window.open('https://example.org/popup-' + i);
  report({ burst: 'done' });
});
window.open('https://example.org/unasked');
</script>)" + kAlive);
  launch();
  click(100, 25);
  ASSERT_TRUE(eventually([&] { return count_reports(server, "burst", "done") >= 1; }, 30s));
  EXPECT_EQ(handed_off_until_control(100, 75, kControl),
            (std::vector<std::string>{"https://example.org/popup-0", kControl}));
}

TEST_F(Navigation, StrangersGetNoLoginDialog) {
  // A frame of another site answers 401 with a challenge. Without a dialog the frame
  // shows the answer's own page, which reports; a dialog would hold the load until the
  // user answers it.
  other.http().Get("/secret", [](const httplib::Request&, httplib::Response& response) {
    response.status = 401;
    response.set_header("WWW-Authenticate", "Basic realm=\"velomir\"");
    response.set_content(test_page("<script>report({ secret: 'answered' })</script>"), "text/html");
  });
  other.start();
  serve_web_app(server, R"(<iframe src=")" + other.origin() + R"(/secret"></iframe>)" + std::string(kAlive));
  launch();
  ASSERT_TRUE(eventually([&] { return count_reports(other, "secret", "answered") >= 1; }, 30s))
      << app->stderr_text();
  auto asked = requests_to(other, "/secret");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(header(asked[0], "Authorization"), "");
  EXPECT_TRUE(keeps_running());
}

// A server that is down: it accepts connections on its port, notes the request line,
// and closes them unanswered.
class DeadServer {
 public:
  explicit DeadServer(int port) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(listener_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
      throw std::runtime_error(std::string("can't listen on the dead server's port: ") + strerror(errno));
    }
    thread_ = std::thread([this] {
      for (;;) {
        int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        char head[512] = {};
        ssize_t n = recv(connection, head, sizeof head - 1, 0);
        close(connection);
        std::lock_guard lock(mutex_);
        lines_.push_back(n > 0 ? std::string(head, static_cast<std::size_t>(n)).substr(0, std::string(head).find('\r')) : "");
      }
    });
  }
  ~DeadServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::size_t count(const std::string& request_line_start) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& line : lines_) n += line.rfind(request_line_start, 0) == 0;
    return n;
  }

 private:
  int listener_ = -1;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(FailedLoad, ShowsTheStartPageWhoseRetryReturnsToTheFailedPage) {
  Desktop desktop;
  const int port = free_port();
  auto first = std::make_unique<TestServer>();
  serve_page(*first, "/app/", R"(<a style="display:block;height:50px;width:600px" href="/app/page-2?x=1#top">next</a>
<script>report({ loaded: location.pathname })</script>)");
  first->http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  first->start_on(port);
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", first->origin()}});
  ASSERT_TRUE(eventually([&] { return count_reports(*first, "loaded", "/app/") >= 1; }, 60s))
      << app->stderr_text();
  const std::string window = desktop.find_app_window(10s).value();

  // The server goes down; the user clicks a link of the web app.
  first.reset();
  auto down = std::make_unique<DeadServer>(port);
  desktop.xdotool({"mousemove", "--window", window, "100", "25", "click", "1"});
  ASSERT_TRUE(eventually([&] { return down->count("GET /app/page-2") >= 1; }, 30s)) << app->stderr_text();

  // The start page shows its failure state: it doesn't connect on its own, and its
  // focused retry button answers Return with a new attempt, which fails again.
  ASSERT_TRUE(eventually([&] {
    desktop.xdotool({"windowfocus", "--sync", window});
    desktop.xdotool({"key", "--clearmodifiers", "Return"});
    return down->count("GET /api/config") >= 1;
  }, 60s, 2s)) << app->stderr_text();
  down.reset();

  // The server comes back: retry leads to the page that failed, not to the web app's
  // start address.
  TestServer second;
  serve_page(second, "/app/page-2", "<script>report({ loaded: location.pathname + location.search })</script>");
  serve_page(second, "/app/", "<script>report({ loaded: location.pathname })</script>");
  second.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  second.start_on(port);
  ASSERT_TRUE(eventually([&] {
    desktop.xdotool({"windowfocus", "--sync", window});
    desktop.xdotool({"key", "--clearmodifiers", "Return"});
    return count_reports(second, "loaded", "/app/page-2?x=1") >= 1;
  }, 60s, 2s)) << app->stderr_text();
  EXPECT_EQ(count_reports(second, "loaded", "/app/"), 0u);
  EXPECT_GE(requests_to(second, "/api/config").size(), 1u);
  EXPECT_TRUE(desktop.handled_urls().empty());
  EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace velomir::e2e
