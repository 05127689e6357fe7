// The UI process's top-frame socket under attack from another local process of the
// same user: it asks about an address, sends a line without end, never reads, or holds
// a thousand connections. Meanwhile the web app's page measures the UI process's main
// loop by bridge round trips; afterwards the app's own navigation still works.
#include <glob.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using Json = nlohmann::json;

constexpr const char* kControl = "https://example.org/control";
constexpr const char* kAsked = "https://example.org/asked";

// A link to hand off through a real click, then the page's measuring loop: bridge calls
// one after another (a command that no permission grants, so the UI process's main
// thread answers it itself), each round reporting the median and the slowest of ten.
// A main loop held up by a peer shows in the median; a lone slow call is the loaded
// machine's scheduling, and only a stall (a second and more) counts among those.
constexpr const char* kPage = R"(
<a style="display:block;height:50px;width:600px" href="https://example.org/control">control</a>
<script>
(async () => {
  for (let round = 1; ; ++round) {
    const times = [];
    for (let i = 0; i < 10; ++i) {
      const start = performance.now();
      await call('no_such_command');
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    await report({ round, median: times[5], slowest: times[9] });
  }
})();
</script>)";

struct Round {
  double median = 0;
  double slowest = 0;
};

std::vector<Round> rounds(const TestServer& server) {
  std::vector<Round> found;
  for (const auto& text : server.reports()) {
    Json report = Json::parse(text, nullptr, false);
    if (report.is_object() && report.contains("slowest")) {
      found.push_back({report["median"].get<double>(), report["slowest"].get<double>()});
    }
  }
  return found;
}

long status_kib(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

std::string socket_of(const Desktop& desktop) {
  glob_t found{};
  std::string pattern = desktop.home() + "/runtime/velomir-*/top-frame";
  std::string path;
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc == 1) path = found.gl_pathv[0];
  globfree(&found);
  return path;
}

int connect_to(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends `total` bytes of `pattern` over and over; how many went before the UI process
// closed the connection.
std::size_t send_until_dropped(int fd, const std::string& pattern, std::size_t total) {
  std::size_t sent = 0;
  while (sent < total) {
    ssize_t n = send(fd, pattern.data(), std::min(pattern.size(), total - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  return sent;
}

// What the peer got before its connection ended (waiting up to 20 s for the end).
std::string read_until_closed(int fd) {
  std::string got;
  char buffer[256];
  for (;;) {
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, 20000) <= 0) return got + "<still open>";
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

bool closed_by_peer(int fd) {
  pollfd waiting{fd, POLLIN, 0};
  if (poll(&waiting, 1, 0) <= 0) return false;
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

class TopFrameChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    serve_web_app(server, kPage);
    app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
    ASSERT_TRUE(eventually([&] { return rounds(server).size() >= 3; }, 60s)) << app->stderr_text();
    window = desktop.find_app_window(10s).value_or("");
    path = socket_of(desktop);
    ASSERT_FALSE(path.empty());
  }

  // Runs `attack` and checks the main loop kept answering within 100 ms (the median of
  // each round) and never stalled while it ran and a few rounds after, that the UI process grew by less than 20 MiB, and that
  // nothing was written to standard error.
  void withstands(const char* name, const std::function<void()>& attack) {
    SCOPED_TRACE(name);
    const std::size_t before = rounds(server).size();
    const long peak_before = status_kib(app->pid(), "VmHWM:");
    const std::size_t errors_before = app->stderr_text().size();
    attack();
    const std::size_t after = rounds(server).size();
    ASSERT_TRUE(eventually([&] { return rounds(server).size() >= after + 3; }, 30s)) << app->stderr_text();
    std::vector<Round> measured = rounds(server);
    std::cout << name << ": round trips, median/slowest (ms):";
    for (std::size_t i = before; i < measured.size(); ++i) {
      std::cout << " " << measured[i].median << "/" << measured[i].slowest;
      EXPECT_LT(measured[i].median, 100.0) << "round " << i;
      EXPECT_LT(measured[i].slowest, 1000.0) << "round " << i;
    }
    std::cout << "\n";
    const long peak_after = status_kib(app->pid(), "VmHWM:");
    std::cout << name << ": UI process peak " << peak_before << " -> " << peak_after << " KiB\n";
    EXPECT_LT(peak_after - peak_before, 20L * 1024);
    EXPECT_EQ(app->stderr_text().substr(errors_before), "");
  }

  Desktop desktop;
  TestServer server;
  std::unique_ptr<Process> app;
  std::string window;
  std::string path;
};

TEST_F(TopFrameChannel, ForeignPeersGetNoAnswerAndCantStallTheApp) {
  withstands("a foreign asker", [&] {
    // Asking outright, after a made-up secret, or after an empty line: no answer.
    for (const std::string question : {std::string("1 ") + kAsked + "\n",
                                       std::string(64, 'a') + "\n1 " + kAsked + "\n",
                                       "\n1 " + std::string(kAsked) + "\n"}) {
      int fd = connect_to(path);
      ASSERT_GE(fd, 0);
      send_until_dropped(fd, question, question.size());
      EXPECT_EQ(read_until_closed(fd), "") << question;
      close(fd);
    }
  });

  withstands("a 200 MiB line", [&] {
    int fd = connect_to(path);
    ASSERT_GE(fd, 0);
    const std::size_t sent = send_until_dropped(fd, std::string(1 << 20, 'x'), 200u << 20);
    EXPECT_LT(sent, 200u << 20);
    close(fd);
  });

  withstands("a peer that never reads", [&] {
    int fd = connect_to(path);
    ASSERT_GE(fd, 0);
    std::string questions;
    while (questions.size() < (1 << 20)) questions += std::string("1 ") + kAsked + "\n";
    const std::size_t sent = send_until_dropped(fd, questions, 64u << 20);
    EXPECT_LT(sent, 64u << 20);
    close(fd);
  });

  // A thousand idle connections, held while the main loop is measured and while the
  // user's click goes through the app's own web process below.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
  setrlimit(RLIMIT_NOFILE, &files);
  std::vector<int> idle;
  withstands("1,000 idle connections", [&] {
    for (int i = 0; i < 1000; ++i) {
      int fd = connect_to(path);
      if (fd < 0) continue;  // refused outright is fine too
      idle.push_back(fd);
    }
    // The UI process holds only a bounded number of them.
    EXPECT_TRUE(eventually([&] {
      std::size_t open = 0;
      for (int fd : idle) open += !closed_by_peer(fd);
      return open <= 64;
    }, 30s));
  });

  // Nothing reached the desktop but the user's own click, through the app's own web
  // process, which still gets its answers.
  desktop.xdotool({"mousemove", "--window", window, "100", "25", "click", "1"});
  EXPECT_TRUE(eventually([&] { return !desktop.handled_urls().empty(); }, 20s)) << app->stderr_text();
  EXPECT_EQ(desktop.handled_urls(), std::vector<std::string>{kControl});
  for (int fd : idle) close(fd);
  EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace velomir::e2e
