// The navigation guard against a misbehaving web app and a hostile frame inside it:
// nothing reaches the desktop without a press of the user's in the window, one press
// hands off at most one address, a frame's own requests are never taken for the top
// document's, a frame can't blank or loop the web app, and a refused load is not an
// outage.
#include <atomic>
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "tests/e2e/copied_text.hpp"
#include "tests/e2e/engine_scope.hpp"
#include "tests/e2e/navigation_fixture.hpp"

namespace velomir::e2e {
namespace {

// A third-party frame, 300 pixels high, above the control link (y 300..350).
std::string frame_of(const TestServer& site, const std::string& path) {
  return R"(<style>iframe{display:block;border:0;width:600px;height:300px}</style><iframe src=")" +
         site.origin() + path + R"("></iframe>)";
}

TEST_F(Navigation, TheWebAppsOwnNavigationsHandOffNothingWithoutAPress) {
  // Every way a page can send its top document elsewhere, one after the other, each
  // reported before it is tried; none of them with a user's action.
  other.start();
  const std::string away = other.origin() + "/away";
  server.http().Get("/app/hop-1", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/app/hop-2", 302);
  });
  server.http().Get("/app/hop-2", [away](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(away + "?via=redirect", 302);
  });
  serve_web_app(server, std::string(kControlLink) + R"(
<form id="top" method="post" target="_top" action=")" + away + R"(?via=form"><input name="a" value="b"></form>
<script>
const ways = [
  () => location.replace(')" + away + R"(?via=replace'),
  () => { location.href = ')" + away + R"(?via=href'; },
  () => document.getElementById('top').submit(),
  () => window.open(')" + away + R"(?via=open-self', '_self'),
  () => { location.href = '/app/hop-1'; },
  () => { const m = document.createElement('meta'); m.httpEquiv = 'refresh';
          m.content = '0; url=)" + away + R"(?via=refresh'; document.head.append(m); },
];
let next = 0;
const timer = setInterval(() => {
  if (next === ways.length) { clearInterval(timer); report({ ways: 'done' }); return; }
  report({ way: next });
  ways[next++]();
}, 300);
</script>)" + kAlive);
  launch();
  ASSERT_TRUE(eventually([&] { return count_reports(server, "ways", "done") >= 1; }, 60s))
      << what_happened(*app, server);
  EXPECT_TRUE(keeps_running());
  EXPECT_EQ(handed_off_until_control(100, 25, kControl), std::vector<std::string>{kControl});
  EXPECT_EQ(other.requests().size(), 0u);
  EXPECT_EQ(requests_to(server, "/app/").size(), 1u);
}

TEST_F(Navigation, APressAfterThePageSetOffOnItsOwnHandsOffNothingOfIt) {
  // The page sets off on its own to a page of the web app that answers late, with a
  // redirect to another site; meanwhile the user clicks in the page, on nothing that
  // goes anywhere. The redirect is the page's, not the click's.
  other.start();
  const std::string late = other.origin() + "/late";
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  server.http().Get("/app/slow", [late, released](const httplib::Request&, httplib::Response& response) {
    released.wait_for(std::chrono::seconds(60));
    response.set_redirect(late, 302);
  });
  // The page sets off once it has reported its first heartbeat, so the test knows it
  // runs; while it waits for /app/slow, it makes no requests the test could wait on.
  serve_web_app(server, std::string(kControlLink) + R"(<div style="height:50px;width:600px">nothing here</div>
<script>
let beat = 0;
setInterval(() => {
  const sent = report({ alive: ++beat, page: location.pathname });
  if (beat === 1) sent.then(() => { location.href = '/app/slow'; });
}, 200);
</script>)");
  launch();
  ASSERT_TRUE(eventually([&] { return !requests_to(server, "/app/slow").empty(); }, 30s)) << what_happened(*app, server);
  // The click reaches the window long before the late answer's redirect can come back
  // through the engine; were it the other way round, nothing would be handed off either.
  click(100, 75);
  release.set_value();
  EXPECT_TRUE(keeps_running());
  EXPECT_EQ(handed_off_until_control(100, 25, kControl), std::vector<std::string>{kControl});
  EXPECT_EQ(other.count("/late"), 0u);
}

// A page's requests wait, or fail, while its top document's last navigation is still
// being refused: a report sent right after a loop of them is tried until it gets through.
constexpr const char* kReportUntilSent = R"(
function reportUntilSent(value) {
  report(value).catch(() => setTimeout(() => reportUntilSent(value), 200));
})";

TEST_F(Navigation, OnePressHandsOffOneAddressWhateverLoopsAfterIt) {
  // Block 0: a click starts ten navigations of the top document, 100 ms apart, by the
  // web app's page; a frame of another site does the same after a click inside it.
  other.start();
  serve_page(other, "/frame", R"(<a id="go" style="display:block;height:50px;width:600px" href="#">go</a>
<script>)" + std::string(kReportUntilSent) + R"(
document.getElementById('go').addEventListener('click', (event) => {
  event.preventDefault();
  let i = 0;
  const timer = setInterval(() => {
    if (i === 10) { clearInterval(timer); reportUntilSent({ frame: 'looped' }); return; }
    top.location = location.origin + '/from-frame-' + i++;
  }, 100);
});
report({ frame: 'ready' });
</script>)");
  serve_web_app(server, R"(<a id="loop" style="display:block;height:50px;width:600px" href="#">loop</a>
<script>)" + std::string(kReportUntilSent) + R"(
document.getElementById('loop').addEventListener('click', (event) => {
  event.preventDefault();
  let i = 0;
  const timer = setInterval(() => {
    if (i === 10) { clearInterval(timer); reportUntilSent({ page: 'looped' }); return; }
    location.href = ')" + other.origin() + R"(/from-page-' + i++;
  }, 100);
});
</script>)" + frame_of(other, "/frame") + kControlLink + kAlive);
  launch();
  click(100, 25);
  ASSERT_TRUE(eventually([&] { return count_reports(server, "page", "looped") >= 1; }, 30s));
  ASSERT_TRUE(eventually([&] { return count_reports(other, "frame", "ready") >= 1; }, 30s));
  click(100, 75);
  ASSERT_TRUE(eventually([&] { return count_reports(other, "frame", "looped") >= 1; }, 30s));
  EXPECT_TRUE(keeps_running());
  std::vector<std::string> handed = handed_off_until_control(100, 375, kControl);
  // Each loop got at most one address out for its one press: its first, or, when the
  // engine dropped a navigation for the next before asking about it, a later one.
  ASSERT_GE(handed.size(), 2u);
  EXPECT_EQ(handed.front().rfind(other.origin() + "/from-page-", 0), 0u) << handed.front();
  EXPECT_LE(handed.size(), 3u);
  if (handed.size() == 3u) EXPECT_EQ(handed[1].rfind(other.origin() + "/from-frame-", 0), 0u) << handed[1];
  for (const auto& request : other.requests()) EXPECT_NE(request.path.rfind("/from-", 0), 0u) << request.path;
  EXPECT_EQ(requests_to(server, "/app/").size(), 1u);
}

TEST_F(Navigation, AFramesRequestsForARefusedAddressAreItsOwn) {
  // The web app tries a site it may not show, on its own: refused, nothing handed off.
  // A frame of that site then asks for exactly that address, twenty times.
  other.start();
  const std::string refused = other.origin() + "/asked";
  other.http().Get("/asked", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Access-Control-Allow-Origin", "*");
    response.set_content("asked", "text/plain");
  });
  serve_page(other, "/frame", R"(<script>
(async () => {
  await new Promise((resolve) => setTimeout(resolve, 500));
  let answered = 0;
  for (let i = 0; i < 20; ++i) {
    const reply = await fetch(')" + refused + R"(', { cache: 'no-store' }).catch(() => null);
    if (reply && reply.ok) ++answered;
  }
  report({ frame: 'fetched', answered });
})();
</script>)");
  serve_web_app(server, std::string(kAlive) + R"(<script>
addEventListener('load', () => {
  location.href = ')" + refused + R"(';
  setTimeout(() => document.body.insertAdjacentHTML('afterbegin', )" +
                            Json(frame_of(other, "/frame")).dump() + R"(), 300);
});</script>)" + kControlLink);
  launch();
  ASSERT_TRUE(eventually([&] { return count_reports(other, "frame", "fetched") >= 1; }, 60s))
      << what_happened(*app, other);
  EXPECT_EQ(count_reports(other, "answered", 20), 1u);
  EXPECT_EQ(requests_to(other, "/asked").size(), 20u);
  EXPECT_TRUE(keeps_running());
  EXPECT_EQ(handed_off_until_control(100, 325, kControl), std::vector<std::string>{kControl});
}

TEST_F(Navigation, AFrameCantBlankTheWebApp) {
  // After a real click inside it, a frame of another site sends the top document to an
  // address that the window shows without asking a server: the first time the frame is
  // loaded about:blank, the second time a data: page.
  other.start();
  std::atomic<int> loads{0};
  other.http().Get("/frame", [&loads](const httplib::Request&, httplib::Response& response) {
    const int n = loads++;
    const std::string target = n == 0 ? "about:blank" : "data:text/html,<h1>Sessie verlopen</h1>";
    response.set_header("Cache-Control", "no-store");
    response.set_content(test_page(R"(<a id="go" style="display:block;height:300px;width:600px" href="#">go</a>
<script>
document.getElementById('go').addEventListener('click', async (event) => {
  event.preventDefault();
  await report({ tried: )" + std::to_string(n) + R"( });
  top.location = )" + Json(target).dump() + R"(;
});
report({ frame: 'ready', n: )" + std::to_string(n) + R"( });
</script>)"), "text/html");
  });
  serve_web_app(server, frame_of(other, "/frame") + kControlLink + kAlive);
  launch();
  for (int n = 0; n < 2; ++n) {
    ASSERT_TRUE(eventually([&] { return count_reports(other, "n", n) >= 1; }, 30s)) << n;
    ASSERT_TRUE(eventually([&] {
      click(100, 100);
      return count_reports(other, "tried", n) >= 1;
    }, 30s, 3s)) << n;
    // The web app's page stays, or comes back in place of the blank one with a new frame.
    ASSERT_TRUE(keeps_running()) << n << what_happened(*app, server);
  }
  EXPECT_EQ(count_reports(server, "page", "/app/"), heartbeats(server)) << "only the web app reported";
  EXPECT_EQ(handed_off_until_control(100, 325, kControl), std::vector<std::string>{kControl});
}

constexpr const char* kStoppedText = "De pagina is gestopt. Kies Opnieuw proberen om hem opnieuw te laden.";
constexpr const char* kOutageText = "VeloMir is nu niet bereikbaar";

TEST_F(Navigation, AFrameRedirectedToALocalFileCantLoopTheWebApp) {
  // A frame of another site that, on every load and without any click, sends a child
  // frame of its own (even loads) or itself (odd loads) to an address of its site that
  // redirects to a local file. The engine ends the page's process for that before
  // anyone can refuse the redirect; each time the window brings the web app back where
  // it was, and after a few times it stops with the page's own text, no outage's.
  other.start();
  std::atomic<int> frame_loads{0};
  other.http().Get("/frame", [&frame_loads](const httplib::Request&, httplib::Response& response) {
    const bool child = frame_loads++ % 2 == 0;
    response.set_header("Cache-Control", "no-store");
    response.set_content(test_page(std::string(R"(<iframe id="child"></iframe><script>
report({ frame: 'ready' }).then(() => { )") + (child ? "document.getElementById('child').src" : "location.href") +
                                   R"( = '/to-file'; });
</script>)"), "text/html");
  });
  other.http().Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("file:///etc/passwd", 302);
  });
  serve_web_app(server, frame_of(other, "/frame") + kControlLink + kAlive);
  // Not launch(): the web app may not live long enough to send a heartbeat.
  app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
  window = desktop.find_app_window(30s).value();
  const std::size_t loads = 1 + 3;  // the first and the window's recoveries within a minute
  const std::string shown = copy_until(desktop, window, kStoppedText, 60s);
  EXPECT_NE(shown.find(kStoppedText), std::string::npos) << shown << what_happened(*app, server);
  EXPECT_EQ(shown.find(kOutageText), std::string::npos) << shown;
  EXPECT_EQ(other.count("/to-file"), loads);
  EXPECT_EQ(requests_to(server, "/app/").size(), loads);
  EXPECT_EQ(requests_to(server, "/api/config").size(), loads) << "the stopped page waits for the user";
  // The retry has the keyboard: it loads the page again.
  desktop.xdotool({"windowfocus", "--sync", window});
  desktop.xdotool({"key", "--clearmodifiers", "Return"});
  ASSERT_TRUE(eventually([&] { return requests_to(server, "/app/").size() > loads; }, 30s)) << what_happened(*app, server);
  EXPECT_TRUE(app->running());
}

TEST_F(Navigation, AFramesOwnNavigationsAndRedirectsStillWork) {
  // A frame of another site sends a child frame, then itself, to an address of its site
  // that redirects to another of its pages: both land there, and the web app goes on.
  other.start();
  other.http().Get("/hop", [](const httplib::Request& request, httplib::Response& response) {
    response.set_redirect("/landing?by=" + request.get_param_value("by"), 302);
  });
  serve_page(other, "/frame", R"(<iframe id="child"></iframe><script>
addEventListener('message', (event) => { if (event.data === 'landed') location.href = '/hop?by=self'; });
report({ frame: 'ready' }).then(() => { document.getElementById('child').src = '/hop?by=child'; });
</script>)");
  serve_page(other, "/landing", R"(<script>
const by = new URLSearchParams(location.search).get('by');
report({ landed: by }).then(() => { if (by === 'child') parent.postMessage('landed', '*'); });
</script>)");
  serve_web_app(server, frame_of(other, "/frame") + kControlLink + kAlive);
  launch();
  ASSERT_TRUE(eventually([&] { return count_reports(other, "landed", "self") >= 1; }, 30s)) << what_happened(*app, other);
  EXPECT_EQ(count_reports(other, "landed", "child"), 1u);
  EXPECT_TRUE(keeps_running());
  EXPECT_EQ(requests_to(server, "/app/").size(), 1u);
  EXPECT_EQ(handed_off_until_control(100, 325, kControl), std::vector<std::string>{kControl});
}

TEST_F(Navigation, ATopDocumentRedirectToADataOrAboutAddressBringsTheWebAppBack) {
  // The web app's page sets off, on its own, to a page of its own that redirects to a
  // data: address, and once back, to one that redirects to about:blank. The engine
  // refuses both redirects by itself and shows an empty document instead; the window
  // goes back to the web app's page.
  server.http().Get("/app/to-data", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("data:text/html,<h1>Sessie verlopen</h1>", 302);
  });
  server.http().Get("/app/to-blank", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("about:blank", 302);
  });
  serve_web_app(server, std::string(kControlLink) + R"(<script>
const tries = ['/app/to-data', '/app/to-blank'];
const tried = Number(sessionStorage.getItem('tried') || 0);
let beat = 0;
setInterval(() => {
  const sent = report({ alive: ++beat, page: location.pathname });
  if (beat === 3 && tried < tries.length) {
    sent.then(() => { sessionStorage.setItem('tried', tried + 1); location.href = tries[tried]; });
  }
}, 200);
</script>)");
  launch();
  for (const char* path : {"/app/to-data", "/app/to-blank"}) {
    ASSERT_TRUE(eventually([&] { return requests_to(server, path).size() >= 1; }, 30s)) << what_happened(*app, server);
    EXPECT_TRUE(keeps_running()) << path << what_happened(*app, server);
  }
  EXPECT_EQ(requests_to(server, "/app/").size(), 3u) << what_happened(*app, server);
  EXPECT_EQ(count_reports(server, "page", "/app/"), heartbeats(server)) << "only the web app's page reported";
  EXPECT_EQ(handed_off_until_control(100, 25, kControl), std::vector<std::string>{kControl});
}

TEST_F(Navigation, ARefusedLoadIsNoOutage) {
  // Clicked links of the web app: one answered with a redirect to a local file, one to
  // a data address that can't be shown. The web app stays, and no failure page comes.
  server.http().Get("/app/to-file", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("file:///etc/passwd", 302);
  });
  serve_web_app(server, R"(<a style="display:block;height:50px;width:600px" href="/app/to-file">file</a>
<a style="display:block;height:50px;width:600px" href="data:application/x-velomir-nothing;base64,@@">data</a>)" +
                            std::string(kControlLink) + kAlive);
  launch();
  click(100, 25);
  ASSERT_TRUE(eventually([&] { return requests_to(server, "/app/to-file").size() >= 1; }, 30s));
  EXPECT_TRUE(keeps_running());
  click(100, 75);
  EXPECT_TRUE(keeps_running());
  EXPECT_EQ(handed_off_until_control(100, 125, kControl), std::vector<std::string>{kControl});
  // WebKit ends the page's process when its top document is redirected to a local file,
  // before anyone can refuse the redirect: the window reconnects and brings the web app
  // back where it was. Chromium lets the redirect be refused and loads the page again.
  EXPECT_EQ(requests_to(server, "/app/").size(), 2u);
  EXPECT_EQ(requests_to(server, "/api/config").size(), test_engine() == TestEngine::webkit ? 2u : 1u);
}

}  // namespace
}  // namespace velomir::e2e
