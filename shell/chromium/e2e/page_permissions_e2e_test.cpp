// Pages' permission requests against the real Chromium with PagePermissions in place, as
// the backend installs it (before the request guard, here the test's own Fetch handler):
// the built-in origin and origins that may not ask are refused at once, at the top and
// in frames, even where the page's permissions policy lets a frame ask; an origin that
// may ask is left to Chromium's prompt.
#include <glib.h>

#include <httplib.h>

#include "shell/chromium/e2e/chromium_e2e_fixture.hpp"
#include "shell/chromium/e2e/loopback_server.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/page_permissions.hpp"

namespace velomir::shell::chromium::e2e {
namespace {

constexpr const char* kBuiltinOrigin = "https://velomir.invalid";

std::string base64(const std::string& bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(encoded);
  g_free(encoded);
  return out;
}

// What a document gets when it asks for the location, a camera and a microphone, and
// the states the Permissions API tells it then, as one array.
constexpr const char* kAskEverything = R"JS(
(async () => {
  const location = await new Promise((done) => navigator.geolocation.getCurrentPosition(
      () => done('granted'), (error) => done('refused ' + error.code)));
  const media = await navigator.mediaDevices.getUserMedia({ video: true, audio: true })
      .then(() => 'granted', (error) => error.name);
  const states = await Promise.all(['geolocation', 'camera', 'microphone', 'notifications']
      .map((name) => navigator.permissions.query({ name }).then((status) => name + ' ' + status.state)));
  return [location, media, ...states];
})())JS";

const nlohmann::json kRefusedEverything = {"refused 1",          "NotAllowedError",   "geolocation denied",
                                           "camera denied",      "microphone denied", "notifications denied"};

class PagePermissionsE2eTest : public ChromiumE2eTest {
 protected:
  void SetUp() override {
    ChromiumE2eTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(admitted_.start());
    ASSERT_TRUE(other_.start());
    // A frame asks as soon as it runs and tells its parent what it got.
    const std::string frame = std::string("<!doctype html><script>") + "eval(" +
                              nlohmann::json(kAskEverything).dump() +
                              ").then((got) => parent.postMessage(got, '*'));</script>";
    // The admitted page's frame of the other origin has no kind delegated; the other
    // origin's page delegates every kind to its frame of the admitted origin.
    serve(admitted_, "/app", "<iframe src='" + other_.origin() + "/frame'></iframe>", frame);
    serve(other_, "/page",
          "<iframe allow='geolocation; camera; microphone' src='" + admitted_.origin() + "/frame'></iframe>", frame);

    LaunchSettings settings = test_settings(profile());
    // Devices to ask for: without any, a request can fail before permissions are asked.
    settings.extra_switches.push_back("--use-fake-device-for-media-stream");
    chromium_ = launch(settings);
    ASSERT_NE(chromium_, nullptr);
    DevToolsConnection& connection = chromium_->connection();
    const std::string admitted = admitted_.origin();
    permissions_ = std::make_unique<PagePermissions>(connection, kBuiltinOrigin, [admitted](const url::Url& page) {
      return page.origin().serialize() == admitted;
    });
    // After PagePermissions, as the backend's guard: the built-in origin answered, the rest go on.
    fetch_ = connection.subscribe("Fetch.requestPaused", [&connection](const nlohmann::json& params) {
      const std::string request_id = string_field(params, "requestId");
      const std::string asked = string_field(object_field(params, "request"), "url");
      if (asked.rfind(kBuiltinOrigin, 0) != 0) {
        connection.send("Fetch.continueRequest", {{"requestId", request_id}}, [](Result<nlohmann::json>) {});
        return;
      }
      connection.send("Fetch.fulfillRequest",
                      {{"requestId", request_id},
                       {"responseCode", 200},
                       {"responseHeaders", {{{"name", "Content-Type"}, {"value", "text/html"}}}},
                       {"body", base64("<!doctype html><title>built in</title>")}},
                      [](Result<nlohmann::json>) {});
    });
    const nlohmann::json patterns = {
        {{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}},
        {{"urlPattern", std::string(kBuiltinOrigin) + "/*"}, {"requestStage", "Request"}},
    };
    auto enabled = chromium_->call("Fetch.enable", {{"patterns", patterns}});
    ASSERT_TRUE(enabled.ok()) << enabled.error().message;
    auto session = chromium_->attach_to_page();
    ASSERT_TRUE(session.ok()) << session.error().message << "\n" << chromium_->output();
    session_ = session.value();
  }

  static void serve(LoopbackServer& server, const std::string& path, const std::string& frame_tag,
                    const std::string& frame) {
    const std::string page = "<!doctype html><title>page</title><script>"
                             "window.frameGot = new Promise((done) => addEventListener('message', (e) => done(e.data)));"
                             "</script>" + frame_tag;
    server.http().Get(path, [page](const httplib::Request&, httplib::Response& response) {
      response.set_content(page, "text/html");
    });
    server.http().Get("/frame", [frame](const httplib::Request&, httplib::Response& response) {
      response.set_content(frame, "text/html");
    });
  }

  ::testing::AssertionResult go_to(const std::string& url) {
    auto navigated = chromium_->call("Page.navigate", {{"url", url}}, session_);
    if (!navigated) return ::testing::AssertionFailure() << navigated.error().message;
    return wait_for_document(*chromium_, session_, url);
  }

  LoopbackServer admitted_{[this] { loop_.wake(); }};
  LoopbackServer other_{[this] { loop_.wake(); }};
  std::unique_ptr<ControlledChromium> chromium_;
  std::unique_ptr<PagePermissions> permissions_;
  Subscription fetch_;
  SessionId session_;
};

TEST_F(PagePermissionsE2eTest, TheBuiltInOriginIsRefusedAtOnce) {
  const std::string page = std::string(kBuiltinOrigin) + "/index.html";
  ASSERT_TRUE(go_to(page));
  auto got = evaluate(*chromium_, session_, kAskEverything);
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(got.value(), kRefusedEverything);
}

// The page of an origin that may ask is left to Chromium's prompt: its request waits,
// and its state stays "prompt"; its frame of another origin, to which it delegates
// nothing, is refused. A page of another origin is refused, and so is the frame of the
// admitted origin to which it delegates every kind: the page's origin decides.
TEST_F(PagePermissionsE2eTest, OnlyAPageOfAnOriginThatMayAskIsLeftToThePrompt) {
  ASSERT_TRUE(go_to(admitted_.origin() + "/app"));
  auto frame = evaluate(*chromium_, session_, "window.frameGot");
  ASSERT_TRUE(frame.ok()) << frame.error().message;
  EXPECT_EQ(frame.value(), kRefusedEverything);

  auto asking = evaluate(*chromium_, session_,
                         "window.answer = 'none';"
                         "navigator.geolocation.getCurrentPosition(() => { answer = 'granted'; },"
                         "    (error) => { answer = 'refused ' + error.code; });"
                         "navigator.permissions.query({ name: 'geolocation' }).then((status) => status.state)");
  ASSERT_TRUE(asking.ok()) << asking.error().message;
  EXPECT_EQ(asking.value(), "prompt");
  // A round trip through the page after the request: nobody answered it.
  auto answer = evaluate(*chromium_, session_, "new Promise((done) => setTimeout(() => done(answer)))");
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value(), "none");

  ASSERT_TRUE(go_to(other_.origin() + "/page"));
  auto page = evaluate(*chromium_, session_, kAskEverything);
  ASSERT_TRUE(page.ok()) << page.error().message;
  EXPECT_EQ(page.value(), kRefusedEverything);
  auto delegated = evaluate(*chromium_, session_, "window.frameGot");
  ASSERT_TRUE(delegated.ok()) << delegated.error().message;
  EXPECT_EQ(delegated.value(), kRefusedEverything);
}

}  // namespace
}  // namespace velomir::shell::chromium::e2e
