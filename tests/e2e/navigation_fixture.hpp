// What the navigation tests share: a web app whose pages report heartbeats, a second
// site on 127.0.0.1, real clicks in the window, and the desktop's hand-off log.
#pragma once

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {

using Json = nlohmann::json;

// The web app's pages report {"alive": n} every 200 ms from a timer of their own while
// they are shown, so the test can see the page keeps running after an attempt.
inline constexpr const char* kAlive = R"(<script>
let beat = 0;
setInterval(() => report({ alive: ++beat, page: location.pathname }), 200);
</script>)";

inline std::vector<Json> reports_of(const TestServer& server) {
  std::vector<Json> found;
  for (const auto& text : server.reports()) {
    Json report = Json::parse(text, nullptr, false);
    if (report.is_object()) found.push_back(std::move(report));
  }
  return found;
}

inline std::size_t count_reports(const TestServer& server, const std::string& key, const Json& value) {
  std::size_t n = 0;
  for (const Json& report : reports_of(server)) n += report.contains(key) && report[key] == value;
  return n;
}

inline std::size_t heartbeats(const TestServer& server) {
  std::size_t n = 0;
  for (const Json& report : reports_of(server)) n += report.contains("alive");
  return n;
}

inline std::vector<RecordedRequest> requests_to(const TestServer& server, const std::string& path) {
  std::vector<RecordedRequest> found;
  for (auto& request : server.requests()) {
    if (request.path == path) found.push_back(request);
  }
  return found;
}

inline std::string header(const RecordedRequest& request, const std::string& name) {
  auto found = request.headers.find(name);
  return found == request.headers.end() ? "" : found->second;
}

inline void serve_page(TestServer& server, const std::string& path, const std::string& body_html) {
  std::string page = test_page(body_html);
  server.http().Get(path, [page](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(page, "text/html");
  });
}

class Navigation : public ::testing::Test {
 protected:
  // Starts velomir against `server` (already serving /app/) and waits for the web app.
  void launch() {
    app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
    ASSERT_TRUE(eventually([&] { return heartbeats(server) >= 1; }, 60s)) << app->stderr_text();
    window = desktop.find_app_window(10s).value();
  }

  // The web app still runs once it has sent a few more heartbeats than now.
  ::testing::AssertionResult keeps_running() {
    const std::size_t now = heartbeats(server);
    if (eventually([&] { return heartbeats(server) >= now + 3; }, 30s)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the web app stopped reporting";
  }

  void click(int x, int y) {
    desktop.xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
  }

  // Hands one known address to the desktop through a real click on a top-level link
  // at (x, y), and waits for it: everything handed off before is in the log by then,
  // so the log can be checked as a whole.
  std::vector<std::string> handed_off_until_control(int x, int y, const std::string& control) {
    const std::size_t before = desktop.handled_urls().size();
    click(x, y);
    EXPECT_TRUE(eventually([&] { return desktop.handled_urls().size() > before; }, 20s));
    std::vector<std::string> urls = desktop.handled_urls();
    EXPECT_FALSE(urls.empty());
    if (!urls.empty()) EXPECT_EQ(urls.back(), control);
    return urls;
  }

  Desktop desktop;
  TestServer other;  // another site: a different origin on 127.0.0.1
  TestServer server;
  std::unique_ptr<Process> app;
  std::string window;
};

inline constexpr const char* kControl = "https://example.org/control";
// A top-level link to another site, 50 pixels high, below a 300-pixel frame.
inline constexpr const char* kControlLink =
    R"(<a style="display:block;height:50px;width:600px" href="https://example.org/control">control</a>)";

}  // namespace velomir::e2e
