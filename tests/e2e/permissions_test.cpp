// Pages asking for device permissions, in the real velomir: the admitted web app gets
// a Dutch prompt whose remembered answer survives a restart; a frame of another origin
// gets no prompt and is refused.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/harness.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;

constexpr char kPromptTitle[] = "Toestemming";

// Asks for the location as soon as it loads and reports how that went to `report_to`:
// {"kind": "geolocation", "code": 1} when refused (PERMISSION_DENIED), another code
// (there is no location service here) or "position" when allowed.
std::string asking_script(const std::string& report_to, const std::string& who) {
  return "<script>navigator.geolocation.getCurrentPosition("
         "() => report({kind: 'geolocation', who: '" + who + "', code: 0}),"
         "(error) => report({kind: 'geolocation', who: '" + who + "', code: error.code}));"
         "function report(body) { fetch('" + report_to + "/report', {method: 'POST', mode: 'no-cors',"
         " body: JSON.stringify(body)}); }</script>";
}

// Asks for the location `count` times at once, from as many frames of the page's own
// (each its own document, so each request reaches the app), and reports each outcome.
std::string burst_script(int count) {
  return "<body><script>for (let i = 0; i < " + std::to_string(count) + "; ++i) {"
         "  const frame = document.createElement('iframe');"
         "  document.body.appendChild(frame);"
         "  const report = (code) => fetch('/report', {method: 'POST', body: JSON.stringify("
         "      {kind: 'geolocation', who: 'frame ' + i, code})});"
         "  frame.contentWindow.navigator.geolocation.getCurrentPosition("
         "      () => report(0), (error) => report(error.code));"
         "}</script>";
}

class PagePermissions : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{}", "application/json");
    });
    server_.http().Get("/app/", [this](const httplib::Request&, httplib::Response& response) {
      std::string page = "<!doctype html><meta charset=utf-8><title>App</title>";
      if (with_frame_) {
        page += "<iframe src='" + other_.origin() + "/frame.html'></iframe>";
      } else if (burst_ > 0) {
        page += burst_script(burst_);
      } else {
        page += asking_script("", "page");
      }
      response.set_content(page, "text/html");
    });
    server_.start();
    other_.http().Get("/frame.html", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content("<!doctype html><meta charset=utf-8>" + asking_script(server_.origin(), "frame"),
                           "text/html");
    });
    other_.start();
  }

  void TearDown() override { stop(); }

  void launch() {
    app_ = desktop_.launch_velomir({{"VELOMIR_SERVER", server_.origin()}});
    std::optional<std::string> window = desktop_.find_window("VeloMir", 20s);
    ASSERT_TRUE(window) << app_->stderr_text();
    window_ = *window;
  }

  void stop() {
    if (!window_.empty()) desktop_.close_window(window_);
    if (app_) EXPECT_EQ(app_->wait(10s), std::optional<int>(0)) << app_->stderr_text();
    window_.clear();
    app_.reset();
  }

  std::vector<json> answers() const {
    std::vector<json> out;
    for (const std::string& body : server_.reports()) {
      json report = json::parse(body, nullptr, false);
      if (report.is_object() && report.value("kind", "") == "geolocation") out.push_back(report);
    }
    return out;
  }

  Desktop desktop_;
  TestServer server_;
  TestServer other_;  // another origin, never admitted
  bool with_frame_ = false;
  int burst_ = 0;  // requests the page makes at once, when not 0
  std::unique_ptr<Process> app_;
  std::string window_;
};

TEST_F(PagePermissions, TheWebAppIsAskedAndARememberedAnswerSurvivesARestart) {
  launch();
  std::optional<std::string> prompt = desktop_.find_window(kPromptTitle, 30s);
  ASSERT_TRUE(prompt) << app_->stderr_text();
  EXPECT_TRUE(answers().empty());  // the page waits for the user
  desktop_.xdotool({"windowfocus", "--sync", *prompt});
  desktop_.xdotool({"key", "--clearmodifiers", "alt+o"});  // Onthouden
  desktop_.xdotool({"key", "--clearmodifiers", "alt+t"});  // Toestaan
  ASSERT_TRUE(eventually([&] { return !answers().empty(); }, 20s)) << app_->stderr_text();
  EXPECT_NE(answers()[0]["code"], 1) << answers()[0];  // not refused
  EXPECT_TRUE(desktop_.windows(kPromptTitle).empty());
  stop();

  // The answer is kept: the page's request is granted without a prompt, which would
  // otherwise hold it.
  launch();
  ASSERT_TRUE(eventually([&] { return answers().size() >= 2; }, 30s)) << app_->stderr_text();
  EXPECT_NE(answers()[1]["code"], 1) << answers()[1];
  EXPECT_TRUE(desktop_.windows(kPromptTitle).empty());
}

TEST_F(PagePermissions, AFrameOfAnotherOriginIsRefusedWithoutAPrompt) {
  with_frame_ = true;
  launch();
  ASSERT_TRUE(eventually([&] { return !answers().empty(); }, 30s)) << app_->stderr_text();
  EXPECT_EQ(answers()[0]["who"], "frame");
  EXPECT_EQ(answers()[0]["code"], 1) << answers()[0];  // PERMISSION_DENIED
  EXPECT_TRUE(desktop_.windows(kPromptTitle).empty());
}

// A burst of requests costs one answer: one prompt, and its answer settles them all.
TEST_F(PagePermissions, ABurstOfRequestsIsOnePrompt) {
  burst_ = 100;
  launch();
  std::optional<std::string> prompt = desktop_.find_window(kPromptTitle, 30s);
  ASSERT_TRUE(prompt) << app_->stderr_text();
  EXPECT_EQ(desktop_.windows(kPromptTitle).size(), 1u);
  EXPECT_TRUE(answers().empty());  // every request waits for the user
  desktop_.xdotool({"windowfocus", "--sync", *prompt});
  desktop_.xdotool({"key", "--clearmodifiers", "alt+w"});  // Weigeren
  ASSERT_TRUE(eventually([&] { return answers().size() >= 100; }, 30s))
      << answers().size() << " of 100 answered; prompts open: " << desktop_.windows(kPromptTitle).size();
  EXPECT_EQ(answers().size(), 100u);
  for (const json& answer : answers()) EXPECT_EQ(answer["code"], 1) << answer;  // PERMISSION_DENIED
  EXPECT_TRUE(desktop_.windows(kPromptTitle).empty());
}

}  // namespace
}  // namespace velomir::e2e
