// Addresses from outside in the real app: `velomir ADDRESS` while VeloMir runs hands the
// address to the running instance over the session bus, which opens an address of the
// web app in its window "main" (after connecting, when it has not connected yet) and
// refuses anything else with one line. The first start does the same with its own.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

constexpr const char* kReportLoad = "<script>report({ loaded: location.href })</script>";

// A VeloMir server whose pages report each load. Its configuration endpoint answers
// with `config_status`, and holds its answers while `held` is set, until released.
class AppServer {
 public:
  explicit AppServer(int config_status = 200, bool held = false)
      : config_status_(config_status), held_(held) {
    server_.http().Get("/api/config", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      if (!first_config_asked_) first_config_asked_ = std::chrono::steady_clock::now();
      changed_.wait(lock, [&] { return !held_; });
      response.status = config_status_.load();
      response.set_content("{}", "application/json");
    });
    server_.http().Get(R"(/app/(item/\d+)?)", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(test_page(kReportLoad), "text/html");
    });
    server_.start();
  }
  ~AppServer() { release(); }

  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  void answer_config_with(int status) { config_status_ = status; }
  // How long ago the configuration was first asked for, if it was.
  std::optional<std::chrono::steady_clock::duration> since_config_asked() {
    std::lock_guard lock(mutex_);
    if (!first_config_asked_) return std::nullopt;
    return std::chrono::steady_clock::now() - *first_config_asked_;
  }

  std::string origin() const { return server_.origin(); }
  TestServer& server() { return server_; }

  // The pages that reported their load, in order.
  std::vector<std::string> loads() const {
    std::vector<std::string> hrefs;
    for (const auto& text : server_.reports()) {
      auto report = nlohmann::json::parse(text, nullptr, false);
      if (report.is_object() && report.contains("loaded")) hrefs.push_back(report["loaded"]);
    }
    return hrefs;
  }
  bool loaded(const std::string& href, std::chrono::milliseconds timeout) const {
    return eventually([&] {
      auto all = loads();
      return std::find(all.begin(), all.end(), href) != all.end();
    }, timeout);
  }

 private:
  std::atomic<int> config_status_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_;
  std::optional<std::chrono::steady_clock::time_point> first_config_asked_;
  TestServer server_;  // last: its handlers end before the members they use go
};

std::size_t lines_with(const std::string& text, const std::string& part) {
  std::istringstream lines(text);
  std::size_t n = 0;
  for (std::string line; std::getline(lines, line);) n += line.find(part) != std::string::npos;
  return n;
}

class AddressFromOutside : public testing::Test {
 protected:
  Environment env() const { return {{"VELOMIR_SERVER", app_.origin()}}; }

  // A second start with `address`: its exit status and what it printed.
  std::pair<std::optional<int>, std::string> second_start(const std::string& address) {
    auto second = desktop_.launch_velomir(env(), {address});
    std::optional<int> status = second->wait(20s);
    return {status, second->stderr_text()};
  }

  Desktop desktop_;
  AppServer app_;
};

TEST_F(AddressFromOutside, ASecondStartOpensAnAddressOfTheWebAppInTheRunningWindow) {
  auto first = desktop_.launch_velomir(env());
  ASSERT_TRUE(app_.loaded(app_.origin() + "/app/", 40s)) << what_happened(*first, app_.server());

  const std::string item = app_.origin() + "/app/item/42";
  auto [status, said] = second_start(item);
  EXPECT_EQ(status, std::optional<int>(0)) << said;
  EXPECT_EQ(said, "");
  ASSERT_TRUE(app_.loaded(item, 20s)) << what_happened(*first, app_.server());
  EXPECT_EQ(app_.loads(), (std::vector<std::string>{app_.origin() + "/app/", item}));
  EXPECT_EQ(desktop_.app_windows().size(), 1u);
  EXPECT_TRUE(first->running());
  EXPECT_TRUE(desktop_.handled_urls().empty());
  EXPECT_EQ(app_.server().count("/api/config"), 1u);
}

// Anything but a page of the web app is refused: the second start and the running app
// each print one line, the second ends with status 1, and the window stays where it is.
// An admitted address handed over last shows that the ones before it were handled and
// loaded nothing.
TEST_F(AddressFromOutside, OtherAddressesChangeNothingAndSayWhy) {
  auto first = desktop_.launch_velomir(env());
  ASSERT_TRUE(app_.loaded(app_.origin() + "/app/", 40s)) << what_happened(*first, app_.server());

  const std::vector<std::string> refused = {
      "https://example.org/app/", "http://localhost:" + std::to_string(app_.server().port()) + "/app/",
      "garbage",                  "file:///etc/passwd",
      "velomir://localhost/index.html", "velomir-ipc://localhost/notify",
      "javascript:alert(1)",      "about:blank",
  };
  for (const std::string& address : refused) {
    SCOPED_TRACE(address);
    auto [status, said] = second_start(address);
    EXPECT_EQ(status, std::optional<int>(1)) << said;
    EXPECT_EQ(lines_with(said, ""), 1u) << said;
    EXPECT_EQ(said.rfind("not opened: \"" + address + "\": ", 0), 0u) << said;
    EXPECT_EQ(lines_with(first->stderr_text(), said.substr(0, said.size() - 1)), 1u) << first->stderr_text();
  }
  EXPECT_EQ(lines_with(first->stderr_text(), "not opened: "), refused.size()) << first->stderr_text();

  const std::string item = app_.origin() + "/app/item/1";
  EXPECT_EQ(second_start(item).first, std::optional<int>(0));
  ASSERT_TRUE(app_.loaded(item, 20s)) << what_happened(*first, app_.server());
  EXPECT_EQ(app_.loads(), (std::vector<std::string>{app_.origin() + "/app/", item}));
  EXPECT_TRUE(desktop_.handled_urls().empty());
  EXPECT_EQ(desktop_.app_windows().size(), 1u);
  EXPECT_TRUE(first->running());
}

// The address comes while the first connection is still on its way: it opens once the
// server answers, instead of the web app's start page. The connection gives the server
// 10 seconds; on a machine so loaded that the second start takes longer, the first
// connection rightly fails before the address comes, and the case is set up again.
TEST_F(AddressFromOutside, BeforeTheConnectionTheAddressOpensOnceConnected) {
  constexpr auto kWellWithinTheDeadline = 7s;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    AppServer slow(200, true);
    const Environment slow_env{{"VELOMIR_SERVER", slow.origin()}};
    auto first = desktop_.launch_velomir(slow_env);
    ASSERT_TRUE(eventually([&] { return slow.since_config_asked().has_value(); }, 40s))
        << what_happened(*first, slow.server());

    const std::string item = slow.origin() + "/app/item/42";
    auto second = desktop_.launch_velomir(slow_env, {item});
    ASSERT_EQ(second->wait(20s), std::optional<int>(0)) << second->stderr_text();
    if (*slow.since_config_asked() > kWellWithinTheDeadline) continue;
    slow.release();
    ASSERT_TRUE(slow.loaded(item, 30s)) << what_happened(*first, slow.server());
    EXPECT_EQ(slow.loads(), std::vector<std::string>{item});
    EXPECT_EQ(slow.server().count("/api/config"), 1u);
    EXPECT_TRUE(desktop_.find_app_window(10s));
    // One window: a second one would stay; a search that misses the window while it is
    // brought to the front is tried again.
    EXPECT_TRUE(eventually([&] { return desktop_.app_windows().size() == 1u; }, 10s));
    return;
  }
  FAIL() << "no second start came within the first connection's deadline";
}

// The server could not be reached at first: the start page shows its failure and waits.
// An address handed over then makes the app connect again, and opens once it has.
TEST_F(AddressFromOutside, AfterAFailedConnectionTheAddressConnectsAndOpens) {
  AppServer down(503);
  const Environment down_env{{"VELOMIR_SERVER", down.origin()}};
  auto first = desktop_.launch_velomir(down_env);
  ASSERT_TRUE(eventually([&] { return down.server().count("/api/config") >= 1; }, 40s))
      << what_happened(*first, down.server());

  down.answer_config_with(200);
  const std::string item = down.origin() + "/app/item/42";
  auto second = desktop_.launch_velomir(down_env, {item});
  EXPECT_EQ(second->wait(20s), std::optional<int>(0)) << second->stderr_text();
  ASSERT_TRUE(down.loaded(item, 30s)) << what_happened(*first, down.server());
  EXPECT_EQ(down.loads(), std::vector<std::string>{item});
  EXPECT_TRUE(desktop_.handled_urls().empty());
}

// The first start does the same with its own argument.
TEST_F(AddressFromOutside, TheFirstStartsOwnAddressOpensOnceConnected) {
  const std::string item = app_.origin() + "/app/item/7";
  auto first = desktop_.launch_velomir(env(), {item});
  ASSERT_TRUE(app_.loaded(item, 40s)) << what_happened(*first, app_.server());
  EXPECT_EQ(app_.loads(), std::vector<std::string>{item});
}

TEST_F(AddressFromOutside, TheFirstStartsOwnOtherAddressIsRefusedAndTheWebAppOpens) {
  auto first = desktop_.launch_velomir(env(), {"https://example.org/app/"});
  ASSERT_TRUE(app_.loaded(app_.origin() + "/app/", 40s)) << what_happened(*first, app_.server());
  ASSERT_TRUE(eventually([&] { return lines_with(first->stderr_text(), "not opened: ") >= 1; }, 10s));
  EXPECT_EQ(lines_with(first->stderr_text(),
                       "not opened: \"https://example.org/app/\": not an address of the web app"), 1u);
  EXPECT_TRUE(desktop_.handled_urls().empty());
}

// Without a session bus the running app can't be reached: the second start says so in
// one line and ends with status 1; the running window is left alone.
TEST_F(AddressFromOutside, WithoutASessionBusTheAddressCantBeHandedOver) {
  Environment no_bus = env();
  no_bus["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + desktop_.home() + "/no-bus";
  auto first = desktop_.launch_velomir(no_bus);
  ASSERT_TRUE(app_.loaded(app_.origin() + "/app/", 40s)) << what_happened(*first, app_.server());
  auto second = desktop_.launch_velomir(no_bus, {app_.origin() + "/app/item/42"});
  EXPECT_EQ(second->wait(20s), std::optional<int>(1));
  EXPECT_EQ(lines_with(second->stderr_text(), "without a session bus the address can't be handed"), 1u)
      << second->stderr_text();
  EXPECT_TRUE(first->running());
  EXPECT_EQ(app_.loads(), std::vector<std::string>{app_.origin() + "/app/"});
}

}  // namespace
}  // namespace velomir::e2e
