// The engine's helper processes die (crash, out of memory, killed): the app lives on,
// brings back the start page, reconnects (saying so, and that the server can't be
// reached only when the reconnection fails) and shows the web app again.
//
// Which processes to kill: every web process the app runs when the server is asked
// for /app/. The web app's own process is among them (it made that request), and
// none of them is still being launched: a process asks for nothing before the engine
// has finished starting it. Processes the engine starts later (its spare for the next
// site) are left alone; WebKitGTK aborts the whole app when a process dies in the
// first moments of its launch, before it has reported itself through the sandbox,
// and no application can catch that.
#include <signal.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "tests/e2e/copied_text.hpp"
#include "tests/e2e/engine_processes.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

constexpr const char* kReportLoad = "<script>report({ loaded: location.href })</script>";

// A web app whose /app/ notes the app's web processes at each request, and may act
// on them before it answers.
class RecordingWebApp {
 public:
  // Runs on the server's thread at the n-th request for /app/ (from 1), before the answer.
  using OnRequest = std::function<void(int n, const std::vector<pid_t>& web_processes)>;
  // Runs on the server's thread at the n-th request for /api/config (from 1), and may
  // hold or change the answer.
  using OnConfig = std::function<void(int n, httplib::Response& response)>;

  explicit RecordingWebApp(OnRequest on_request = {}, OnConfig on_config = {})
      : on_request_(std::move(on_request)), on_config_(std::move(on_config)) {
    server_.http().Get("/api/config", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content("{}", "application/json");
      if (on_config_) on_config_(++configs_, response);
    });
    server_.http().Get("/app/", [this](const httplib::Request&, httplib::Response& response) {
      std::vector<pid_t> processes = web_processes_of(app_pid_.load());
      int n = 0;
      {
        std::lock_guard lock(mutex_);
        seen_.push_back(processes);
        n = static_cast<int>(seen_.size());
      }
      if (on_request_) on_request_(n, processes);
      response.set_content(test_page(kReportLoad), "text/html");
    });
    server_.start();
  }

  void set_app(pid_t pid) { app_pid_ = pid; }
  TestServer& server() { return server_; }
  std::string web_app() const { return server_.origin() + "/app/"; }

  std::vector<pid_t> processes_at_request(std::size_t n) const {
    std::lock_guard lock(mutex_);
    return n >= 1 && n <= seen_.size() ? seen_[n - 1] : std::vector<pid_t>{};
  }

  std::size_t loads() const {
    std::size_t n = 0;
    for (const auto& text : server_.reports()) {
      auto report = nlohmann::json::parse(text, nullptr, false);
      n += report.is_object() && report.value("loaded", "") == web_app();
    }
    return n;
  }

 private:
  OnRequest on_request_;
  OnConfig on_config_;
  std::atomic<int> configs_{0};
  TestServer server_;
  std::atomic<pid_t> app_pid_{0};
  mutable std::mutex mutex_;
  std::vector<std::vector<pid_t>> seen_;
};

void kill_all(const std::vector<pid_t>& processes) {
  for (pid_t pid : processes) kill(pid, SIGKILL);
}

TEST(Recovery, WebProcessesKilledAfterTheWebAppLoadedBringBackTheWebApp) {
  Desktop desktop;
  RecordingWebApp web_app;
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", web_app.server().origin()}});
  web_app.set_app(app->pid());
  ASSERT_TRUE(eventually([&] { return web_app.loads() >= 1; }, 40s))
      << what_happened(*app, web_app.server());

  std::vector<pid_t> victims = web_app.processes_at_request(1);
  ASSERT_FALSE(victims.empty());
  kill_all(victims);
  ASSERT_TRUE(eventually([&] { return web_app.loads() >= 2; }, 40s))
      << what_happened(*app, web_app.server());
  EXPECT_EQ(web_app.loads(), 2u);
  EXPECT_EQ(web_app.server().count("/api/config"), 2u);
  EXPECT_TRUE(app->running()) << app->stderr_text();
}

TEST(Recovery, WebProcessesKilledWhileTheWebAppLoadsBringBackTheWebApp) {
  Desktop desktop;
  RecordingWebApp web_app([](int n, const std::vector<pid_t>& processes) {
    if (n == 1) kill_all(processes);  // the page waiting for this answer dies with them
  });
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", web_app.server().origin()}});
  web_app.set_app(app->pid());
  ASSERT_TRUE(eventually([&] { return web_app.loads() >= 1; }, 40s))
      << what_happened(*app, web_app.server());
  EXPECT_FALSE(web_app.processes_at_request(1).empty());
  EXPECT_EQ(web_app.server().count("/app/"), 2u);
  EXPECT_EQ(web_app.server().count("/api/config"), 2u);
  EXPECT_TRUE(app->running()) << app->stderr_text();
}

TEST(Recovery, KilledNetworkProcessIsStartedAgainForTheNextLoad) {
  Desktop desktop;
  RecordingWebApp web_app;
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", web_app.server().origin()}});
  web_app.set_app(app->pid());
  ASSERT_TRUE(eventually([&] { return web_app.loads() >= 1; }, 40s))
      << what_happened(*app, web_app.server());

  std::vector<pid_t> network = network_processes_of(app->pid());
  ASSERT_FALSE(network.empty());
  kill_all(network);
  // The page's process goes too, so the start page has to fetch everything anew,
  // through a network process the engine starts again.
  kill_all(web_app.processes_at_request(1));
  ASSERT_TRUE(eventually([&] { return web_app.loads() >= 2; }, 40s))
      << what_happened(*app, web_app.server());
  EXPECT_EQ(web_app.server().count("/api/config"), 2u);
  EXPECT_TRUE(app->running()) << app->stderr_text();
}

constexpr const char* kConnectingText = "Aftrap… we maken verbinding.";
constexpr const char* kOutageText = "VeloMir is nu niet bereikbaar";

TEST(Recovery, WhileTheWindowReconnectsItSaysSoAndOnlyAFailedConnectionIsAnOutage) {
  // The reconnection after the process ended waits for the server's answer, which then
  // fails once; the start page's own next attempt gets through.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  RecordingWebApp web_app({}, [released](int n, httplib::Response& response) {
    if (n != 2) return;
    released.wait_for(60s);
    response.status = 503;
  });
  // Released in any case, so the server can stop.
  std::shared_ptr<void> release_at_end(nullptr, [&release](void*) { try { release.set_value(); } catch (...) {} });
  Desktop desktop;
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", web_app.server().origin()}});
  web_app.set_app(app->pid());
  ASSERT_TRUE(eventually([&] { return web_app.loads() >= 1; }, 40s)) << what_happened(*app, web_app.server());
  const std::string window = desktop.find_app_window(10s).value();

  kill_all(web_app.processes_at_request(1));
  ASSERT_TRUE(eventually([&] { return web_app.server().count("/api/config") >= 2; }, 40s))
      << what_happened(*app, web_app.server());
  std::string shown = copy_until(desktop, window, kConnectingText, 30s);
  EXPECT_NE(shown.find(kConnectingText), std::string::npos) << shown;
  EXPECT_EQ(shown.find(kOutageText), std::string::npos) << shown;

  release.set_value();
  shown = copy_until(desktop, window, kOutageText, 30s);
  EXPECT_NE(shown.find(kOutageText), std::string::npos) << shown;
  ASSERT_TRUE(eventually([&] { return web_app.loads() >= 2; }, 40s)) << what_happened(*app, web_app.server());
  EXPECT_EQ(web_app.server().count("/api/config"), 3u);
  EXPECT_TRUE(app->running()) << app->stderr_text();
}

}  // namespace
}  // namespace velomir::e2e
