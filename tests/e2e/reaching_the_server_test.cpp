// Reaching the server in the real engine when the way there is not plain: the server is
// down for a while (the start page tries again by itself), the only way out is a proxy
// (the connection check takes the web view's), the certificate is one the system doesn't
// trust (the start page says so, not "check your internet").
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

#include "app/test_support/forwarding_proxy.hpp"
#include "app/test_support/local_http_server.hpp"
#include "app/test_support/refusing_server.hpp"
#include "app/test_support/self_signed_certificate.hpp"
#include "tests/e2e/copied_text.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using test_support::CountingRelay;
using test_support::ForwardingProxy;
using test_support::RefusingServer;
using test_support::TcpListener;

constexpr const char* kReportLoad = "<script>report({ loaded: location.href })</script>";
constexpr const char* kUnreachableText =
    "Buitenspel! VeloMir is nu niet bereikbaar. Check je internet en probeer het opnieuw.";
constexpr const char* kUntrustedText =
    "Buitenspel! De server van VeloMir is niet te vertrouwen: het certificaat klopt niet. "
    "Neem contact op met je beheerder.";
constexpr const char* kCheckTheInternet = "Check je internet";
constexpr const char* kTryingAgain = "We proberen het";  // both of the page's lines on its retries

std::size_t loads_of(const TestServer& server, const std::string& href) {
  std::size_t n = 0;
  for (const auto& text : server.reports()) {
    auto report = nlohmann::json::parse(text, nullptr, false);
    n += report.is_object() && report.value("loaded", "") == href;
  }
  return n;
}

// A VeloMir server's routes, for a server that then listens on a port of the test's.
void serve_routes(TestServer& server, const std::string& body_html) {
  server.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  server.http().Get("/app/", [page = test_page(body_html)](const httplib::Request&, httplib::Response& response) {
    response.set_content(page, "text/html");
  });
}

std::function<bool(const TcpListener::Log&)> at_least(std::size_t n, const std::string& line) {
  return [n, line](const TcpListener::Log& log) {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line)) >= n;
  };
}

std::string joined(const TcpListener::Log& log) {
  std::string text;
  for (const std::string& line : log) text += line + "; ";
  return text;
}

// ---- the start page tries again by itself --------------------------------------------

TEST(ComesBackByItself, TheStartPageTriesAgainUntilTheServerAnswers) {
  Desktop desktop;
  const int port = free_port();
  auto down = std::make_unique<RefusingServer>(port);
  ASSERT_TRUE(down->listening());
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", "http://127.0.0.1:" + std::to_string(port)}});
  std::optional<std::string> window = desktop.find_app_window(20s);
  ASSERT_TRUE(window) << app->stderr_text();

  // The app's own attempt, then one of the start page's own: no one presses anything.
  ASSERT_TRUE(down->log().wait_for(at_least(2, "GET /api/config"), 60s))
      << joined(down->log().log()) << "\n" << app->stderr_text();
  // Quietly: the failure and the button stay, and a line says that it tries again.
  const std::string shown = copy_until(desktop, *window, kTryingAgain, 30s);
  EXPECT_NE(shown.find(kUnreachableText), std::string::npos) << shown;
  EXPECT_NE(shown.find("Opnieuw proberen"), std::string::npos) << shown;
  down.reset();
  TestServer server;
  serve_routes(server, kReportLoad);
  server.start_on(port);

  const std::string web_app = server.origin() + "/app/";
  ASSERT_TRUE(eventually([&] { return loads_of(server, web_app) >= 1; }, 60s)) << what_happened(*app, server);
  EXPECT_EQ(loads_of(server, web_app), 1u);
  EXPECT_EQ(server.count("/api/config"), 1u);
  EXPECT_TRUE(desktop.handled_urls().empty());
}

// The server goes away while the web app runs: the page that failed to load is the one
// the window comes back to, once the start page's own retry finds the server again.
TEST(ComesBackByItself, AFailedPageIsResumedWhenTheServerIsBack) {
  Desktop desktop;
  const int port = free_port();
  // Once its server stops answering, the web app moves on to another of its pages.
  const std::string watching = std::string(kReportLoad) + R"(<script>
    let moved = false;
    setInterval(() => fetch('/ping', { cache: 'no-store' }).catch(() => {
      if (!moved) { moved = true; location.href = '/app/deeper.html?at=7'; }
    }), 300);
  </script>)";
  auto first = std::make_unique<TestServer>();
  first->http().Get("/ping", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
  serve_routes(*first, watching);
  first->start_on(port);
  const std::string base = first->origin();
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", base}});
  ASSERT_TRUE(eventually([&] { return loads_of(*first, base + "/app/") >= 1; }, 40s))
      << what_happened(*app, *first);

  first.reset();
  auto down = std::make_unique<RefusingServer>(port);
  ASSERT_TRUE(down->listening());
  // The failed load brought the start page, which probes by itself.
  ASSERT_TRUE(down->log().wait_for(at_least(1, "GET /api/config"), 60s)) << joined(down->log().log());
  down.reset();
  TestServer second;
  serve_routes(second, kReportLoad);
  second.http().Get("/app/deeper.html", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(test_page(kReportLoad), "text/html");
  });
  second.start_on(port);

  const std::string deeper = base + "/app/deeper.html?at=7";
  ASSERT_TRUE(eventually([&] { return loads_of(second, deeper) >= 1; }, 60s)) << what_happened(*app, second);
  EXPECT_EQ(second.count("/app/"), 0u) << "the web app's start page instead of the page that failed";
  EXPECT_EQ(second.count("/api/config"), 1u);
}

// ---- the proxy -------------------------------------------------------------------------

// The proxy is the only way out: the server's name resolves nowhere but there.
TEST(Proxy, TheConnectionCheckTakesTheWebViewsProxy) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, kReportLoad);
  ForwardingProxy proxy(ForwardingProxy::Hosts{{"velomir-server.test", "127.0.0.1"}});
  const std::string base = "http://velomir-server.test:" + std::to_string(server.port());
  auto app = desktop.launch_velomir(
      {{"VELOMIR_SERVER", base}, {"http_proxy", proxy.address()}, {"https_proxy", proxy.address()}});

  ASSERT_TRUE(eventually([&] { return loads_of(server, base + "/app/") >= 1; }, 40s))
      << what_happened(*app, server) << "\nthe proxy forwarded: " << joined(proxy.log().log());
  EXPECT_EQ(proxy.log().count("GET " + base + "/api/config"), 1u) << joined(proxy.log().log());
  EXPECT_GE(proxy.log().count("GET " + base + "/app/"), 1u) << joined(proxy.log().log());
  EXPECT_EQ(server.count("/api/config"), 1u);
}

// The proxy named by the environment is down, but the server is on a host it exempts:
// both the check and the web view go straight.
TEST(Proxy, AHostThatNoProxyExemptsIsReachedStraight) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, kReportLoad);
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(free_port());
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()},
                                     {"http_proxy", dead_proxy},
                                     {"https_proxy", dead_proxy},
                                     {"no_proxy", "127.0.0.1"}});
  ASSERT_TRUE(eventually([&] { return loads_of(server, server.origin() + "/app/") >= 1; }, 40s))
      << what_happened(*app, server);
  EXPECT_EQ(server.count("/api/config"), 1u);
}

// ---- a certificate the system doesn't trust --------------------------------------------

TEST(UntrustedCertificate, TheStartPageSaysSoAndKeepsTrying) {
  Desktop desktop;
  auto certificate = test_support::SelfSignedCertificate::create();
  test_support::LocalHttpServer untrusted(certificate.certificate_file, certificate.key_file);
  untrusted.routes().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  untrusted.start();
  // In front of the server, to tell when it was tried: the handshake never gets far
  // enough for the server to hear of a request.
  CountingRelay door(untrusted.port());
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", "https://127.0.0.1:" + std::to_string(door.port())}});
  std::optional<std::string> window = desktop.find_app_window(20s);
  ASSERT_TRUE(window) << app->stderr_text();
  ASSERT_TRUE(door.log().wait_for(at_least(1, "connection"), 40s)) << app->stderr_text();

  std::string shown = copy_until(desktop, *window, kUntrustedText, 30s);
  EXPECT_NE(shown.find(kUntrustedText), std::string::npos) << shown;
  EXPECT_EQ(shown.find(kCheckTheInternet), std::string::npos) << shown;

  // It goes on trying by itself, and says the same after each attempt.
  const std::size_t tried = door.connections();
  ASSERT_TRUE(door.log().wait_for(at_least(tried + 1, "connection"), 40s)) << app->stderr_text();
  shown = copy_until(desktop, *window, kUntrustedText, 30s);
  EXPECT_NE(shown.find(kUntrustedText), std::string::npos) << shown;
  EXPECT_EQ(shown.find(kCheckTheInternet), std::string::npos) << shown;
  EXPECT_TRUE(app->running()) << app->stderr_text();
  certificate.remove();
}

// The control for the test above: an outage still reads as one.
TEST(UntrustedCertificate, AServerThatIsDownStillReadsAsAnOutage) {
  Desktop desktop;
  RefusingServer down;
  ASSERT_TRUE(down.listening());
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", "http://127.0.0.1:" + std::to_string(down.port())}});
  std::optional<std::string> window = desktop.find_app_window(20s);
  ASSERT_TRUE(window) << app->stderr_text();
  ASSERT_TRUE(down.log().wait_for(at_least(1, "GET /api/config"), 40s)) << app->stderr_text();
  std::string shown = copy_until(desktop, *window, kUnreachableText, 30s);
  EXPECT_NE(shown.find(kUnreachableText), std::string::npos) << shown;
  EXPECT_EQ(shown.find("certificaat"), std::string::npos) << shown;
}

}  // namespace
}  // namespace velomir::e2e
