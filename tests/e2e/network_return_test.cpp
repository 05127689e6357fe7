// The network comes back while the start page waits: it tries again at once instead of
// at its next pause. The test's process, and all it starts, runs in a network namespace
// of its own whose routing table it changes: without a default route the desktop's
// network monitor (GLib's, reading the kernel's routes) says there is no network, and
// adding one brings it back. 127.0.0.1 answers either way.
#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "app/test_support/refusing_server.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using test_support::RefusingServer;
using test_support::TcpListener;

bool write_file(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// A user namespace (so no privilege is needed) with a network namespace; the process
// keeps its user and group ids in it. Must run while the process has one thread only.
std::string enter_private_network() {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return std::string("unshare: ") + std::strerror(errno);
  if (!write_file("/proc/self/setgroups", "deny") ||
      !write_file("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
      !write_file("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
    return "no id map in the new user namespace";
  }
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq loopback{};
  std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &loopback) == 0;
  loopback.ifr_flags |= IFF_UP;
  up = up && ioctl(fd, SIOCSIFFLAGS, &loopback) == 0;
  close(fd);
  return up ? "" : "the loopback device stays down";
}

// Before main, while the process has one thread: "" when the namespace is ready.
const std::string kNoPrivateNetwork = enter_private_network();

// A default route over the loopback device: enough for the monitor to count a network.
bool set_default_route(bool present) {
  rtentry route{};
  auto* any = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
  any->sin_family = AF_INET;
  reinterpret_cast<sockaddr_in*>(&route.rt_genmask)->sin_family = AF_INET;
  reinterpret_cast<sockaddr_in*>(&route.rt_gateway)->sin_family = AF_INET;
  route.rt_flags = RTF_UP;
  char device[] = "lo";
  route.rt_dev = device;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  bool done = ioctl(fd, present ? SIOCADDRT : SIOCDELRT, &route) == 0;
  close(fd);
  return done;
}

// The network gone for the test's length: a test that failed half-way doesn't leave
// the next without its starting state.
class NetworkGone {
 public:
  NetworkGone() { (void)set_default_route(false); }
  ~NetworkGone() { (void)set_default_route(false); }
  NetworkGone(const NetworkGone&) = delete;
  NetworkGone& operator=(const NetworkGone&) = delete;
  bool come_back() { return set_default_route(true); }
};

std::function<bool(const TcpListener::Log&)> at_least(std::size_t n, const std::string& line) {
  return [n, line](const TcpListener::Log& log) {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line)) >= n;
  };
}

TEST(NetworkReturn, TheStartPageTriesAgainAtOnceWhenTheNetworkComesBack) {
  if (!kNoPrivateNetwork.empty()) GTEST_SKIP() << "no network namespace of the test's own: " << kNoPrivateNetwork;
  NetworkGone network;
  Desktop desktop;
  const int port = free_port();
  auto down = std::make_unique<RefusingServer>(port);
  ASSERT_TRUE(down->listening());
  // GLib's monitor of the kernel's routes, whatever else the machine offers (a
  // NetworkManager on the system bus would speak for another namespace).
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", "http://127.0.0.1:" + std::to_string(port)},
                                     {"GIO_USE_NETWORK_MONITOR", "netlink"}});

  // The app's attempt, then the page's own after 2, 4 and 8 seconds: the next one is
  // 16 seconds away.
  ASSERT_TRUE(down->log().wait_for(at_least(4, "GET /api/config"), 60s)) << app->stderr_text();
  const auto fourth = std::chrono::steady_clock::now();
  down.reset();
  TestServer server;
  server.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  server.http().Get("/app/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(test_page("<script>report({ loaded: location.href })</script>"), "text/html");
  });
  server.start_on(port);
  ASSERT_TRUE(network.come_back()) << std::strerror(errno);

  // Well before the pause would have brought the next attempt.
  const bool asked = eventually([&] { return server.count("/api/config") >= 1; }, 8s, 20ms);
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fourth);
  ASSERT_TRUE(asked) << "no attempt within " << after.count() << " ms of the network's return\n"
                     << what_happened(*app, server);
  ASSERT_TRUE(eventually([&] { return !server.reports().empty(); }, 30s)) << what_happened(*app, server);
  EXPECT_EQ(nlohmann::json::parse(server.reports().front()).value("loaded", ""), server.origin() + "/app/");
}

}  // namespace
}  // namespace velomir::e2e
