// A server at an IPv6 address: VELOMIR_SERVER=http://[::1]:<port> connects, and the web
// app's pages there get their commands (the grant's pattern holds the bracketed host).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

bool ipv6_loopback_available() {
  int fd = socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

TEST(Ipv6Server, ConnectsAndItsPagesGetTheirCommands) {
  if (!ipv6_loopback_available()) GTEST_SKIP() << "this machine has no IPv6 loopback";
  Desktop desktop;
  TestServer server;
  server.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  const std::string page = test_page(R"HTML(<script>
(async () => {
  await report({ origin: location.origin, enable: await call('enable_notifications'), connect: await call('connect') });
})();
</script>)HTML");
  server.http().Get("/app/", [page](const httplib::Request&, httplib::Response& response) {
    response.set_content(page, "text/html");
  });
  server.start("::1");
  ASSERT_EQ(server.origin().rfind("http://[::1]:", 0), 0u);

  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
  ASSERT_TRUE(eventually([&] { return !server.reports().empty(); }, 40s)) << app->stderr_text();
  nlohmann::json report = nlohmann::json::parse(server.reports().front());
  EXPECT_EQ(report["origin"], server.origin());
  EXPECT_EQ(report["enable"], nlohmann::json({{"ok", true}, {"value", true}}));
  EXPECT_EQ(report["connect"], nlohmann::json({{"ok", false}, {"value", "Command connect not allowed by ACL"}}));
  EXPECT_EQ(server.count("/api/config"), 1u);
  EXPECT_TRUE(desktop.handled_urls().empty());
}

}  // namespace
}  // namespace velomir::e2e
