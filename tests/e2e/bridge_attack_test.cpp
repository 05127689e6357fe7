// The script bridge under attack, in the real engine: bodies the engine can't hand over,
// a huge body from a refused frame, another host on the bridge's scheme, and the start
// page framed by another site. Each test runs the attack from where an attacker would
// sit (a third-party frame inside the web app, or the web app's own page) and then
// checks, through a round trip of the web app's own page, that the app still answers.
#include <gtest/gtest.h>

#include <fstream>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "shell/ipc.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;

// Raw POSTs to the bridge, settling to {status, body} or {error}.
constexpr const char* kRawPost = R"JS(
function post(url, init) {
  return fetch(url, Object.assign({ method: 'POST' }, init))
    .then(async (r) => ({ status: r.status, body: await r.text() }), (e) => ({ error: String(e) }));
}
const formWithBlob = () => { const f = new FormData(); f.append('a', new Blob(['x'])); return f; };
)JS";

// A third-party frame: runs `attack` (an async function body that returns a report),
// reports it to its own server, then tells the web app it is done.
std::string third_party_frame(const std::string& attack) {
  return test_page(std::string("<script>") + kRawPost + "(async () => {" + attack +
                   "})().then(async (result) => { await report(result); parent.postMessage('done', '*'); });"
                   "</script>");
}

// The web app: frames `frame_url`, and once the frame is done calls the bridge itself.
std::string web_app_framing(const std::string& frame_url) {
  return "<iframe src=\"" + frame_url + "\"></iframe><script>" + kRawPost +
         "window.addEventListener('message', async () => {"
         "  await report({ after: await call('enable_notifications') });"
         "});</script>";
}

constexpr json::value_t kString = json::value_t::string;

json acl_refusal(const std::string& command) {
  return {{"status", 400}, {"body", json("Command " + command + " not allowed by ACL").dump()}};
}

TEST(BridgeAttack, BlobBodiesFromAThirdPartyFrameAreRefusedUnread) {
  TestServer other;
  other.http().Get("/frame", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(third_party_frame(R"JS(
      const url = 'velomir-ipc://localhost/notify';
      return {
        blob: await post(url, { body: new Blob(['x']) }),
        json_blob: await post(url, { body: new Blob(['{}'], { type: 'application/json' }) }),
        form_with_blob: await post(url, { body: formWithBlob() }),
      };
    )JS"), "text/html");
  });
  other.start();

  Desktop desktop;
  TestServer server;
  serve_web_app(server, web_app_framing(other.origin() + "/frame"));
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});

  std::optional<json> frame = find_report(other, "blob", 40s);
  ASSERT_TRUE(frame) << app->stderr_text();
  for (const char* attack : {"blob", "json_blob", "form_with_blob"}) {
    EXPECT_EQ((*frame)[attack], acl_refusal("notify")) << attack;
  }
  std::optional<json> after = find_report(server, "after", 20s);
  ASSERT_TRUE(after) << app->stderr_text();
  EXPECT_EQ((*after)["after"], json({{"ok", true}, {"value", true}}));
  EXPECT_TRUE(app->running());
}

// The web app itself may call the bridge, but bodies of a kind the bridge doesn't take
// are refused from their Content-Type before the engine is asked for them. A body
// without a type (as a Blob without one) is a call without arguments and stays unread.
TEST(BridgeAttack, ThePermittedPageGetsOnlyTheBodyKindsTheBridgeReads) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, std::string("<script>") + kRawPost + R"JS(
(async () => {
  const url = 'velomir-ipc://localhost/';
  await report({
    untyped_blob: await post(url + 'enable_notifications', { body: new Blob(['x']) }),
    untyped_blob_notify: await post(url + 'notify', { body: new Blob(['{"title":"t","body":"b"}']) }),
    form_with_blob: await post(url + 'enable_notifications', { body: formWithBlob() }),
    text: await post(url + 'enable_notifications', { body: '{}' }),
    bridge: await call('enable_notifications'),
  });
})();
</script>)JS");
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});

  std::optional<json> results = find_report(server, "bridge", 40s);
  ASSERT_TRUE(results) << app->stderr_text();
  const json kind_error = {{"status", 400}, {"body", json(std::string(shell::ipc::kBodyKindError)).dump()}};
  EXPECT_EQ((*results)["untyped_blob"], json({{"status", 200}, {"body", "true"}}));
  EXPECT_EQ((*results)["untyped_blob_notify"]["status"], 400);
  EXPECT_EQ((*results)["untyped_blob_notify"]["body"],
            json("invalid args `title` for command `notify`: command notify missing required key title").dump());
  EXPECT_EQ((*results)["form_with_blob"], kind_error);
  EXPECT_EQ((*results)["text"], kind_error);
  EXPECT_EQ((*results)["bridge"], json({{"ok", true}, {"value", true}}));
  EXPECT_TRUE(app->running());
}

std::optional<long> rss_kib(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return std::nullopt;
}

// 256 MB from a refused frame: the refusal is answered without reading the body, the web
// app's own calls answer, and the UI process gives the memory back. (The engine itself
// carries the request into the UI process, body and all, before the bridge sees it; that
// passing peak is the engine's and is reported, not asserted.)
TEST(BridgeAttack, AHugeBodyFromARefusedFrameIsNotRead) {
  TestServer other;
  other.http().Get("/frame", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(third_party_frame(R"JS(
      const huge = 'x'.repeat(256 * 1024 * 1024);
      return { huge: await post('velomir-ipc://localhost/notify', { body: huge }) };
    )JS"), "text/html");
  });
  other.start();

  Desktop desktop;
  TestServer server;
  serve_web_app(server, web_app_framing(other.origin() + "/frame"));
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});

  std::optional<json> frame = find_report(other, "huge", 60s);
  ASSERT_TRUE(frame) << app->stderr_text();
  EXPECT_EQ((*frame)["huge"], acl_refusal("notify"));
  std::optional<json> after = find_report(server, "after", 30s);
  ASSERT_TRUE(after) << app->stderr_text();
  EXPECT_EQ((*after)["after"], json({{"ok", true}, {"value", true}}));

  constexpr long kLimitKib = 300 * 1024;
  EXPECT_TRUE(eventually([&] { return rss_kib(app->pid(), "VmRSS:").value_or(kLimitKib) < kLimitKib; }, 30s))
      << "VmRSS " << rss_kib(app->pid(), "VmRSS:").value_or(-1) << " KiB";
  std::cout << "UI process peak RSS (VmHWM): " << rss_kib(app->pid(), "VmHWM:").value_or(-1) << " KiB\n";
  EXPECT_TRUE(app->running());
}

TEST(BridgeAttack, OnlyTheHostLocalhostIsTheBridge) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, std::string("<script>") + kRawPost + R"JS(
(async () => {
  const json = { body: '{}', headers: { 'Content-Type': 'application/json' } };
  await report({
    evil: await post('velomir-ipc://evil.example/notify',
                     { body: '{"title":"t","body":"b"}', headers: { 'Content-Type': 'application/json' } }),
    evil_enable: await post('velomir-ipc://evil.example/enable_notifications', json),
    ip: await post('velomir-ipc://127.0.0.1/enable_notifications', json),
    localhost: await post('velomir-ipc://localhost/enable_notifications', json),
  });
})();
</script>)JS");
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});

  std::optional<json> results = find_report(server, "evil", 40s);
  ASSERT_TRUE(results) << app->stderr_text();
  const json wrong_host = {{"status", 400}, {"body", json(std::string(shell::ipc::kWrongHostError)).dump()}};
  EXPECT_EQ((*results)["evil"], wrong_host);
  EXPECT_EQ((*results)["evil_enable"], wrong_host);
  EXPECT_EQ((*results)["ip"], wrong_host);
  EXPECT_EQ((*results)["localhost"], json({{"status", 200}, {"body", "true"}}));
}

std::size_t loads_of_web_app(const TestServer& server) {
  std::size_t n = 0;
  for (const auto& text : server.reports()) {
    json report = json::parse(text, nullptr, false);
    n += report.is_object() && report.contains("loaded");
  }
  return n;
}

// A third-party frame inside the web app embeds the start page. Were it to load there
// and pass for the window's own start page, its connect would probe the server again and
// send the window back to the web app, over and over.
TEST(BridgeAttack, TheStartPageFramedByAnotherSiteNeitherLoadsNorConnects) {
  TestServer other;
  other.http().Get("/frame", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(third_party_frame(R"JS(
      const frame = document.createElement('iframe');
      frame.src = 'velomir://localhost/';
      document.body.appendChild(frame);
      const script = await fetch('velomir://localhost/start.js').then((r) => r.status, (e) => String(e));
      return { start_script: script };
    )JS"), "text/html");
  });
  other.start();

  Desktop desktop;
  TestServer server;
  serve_web_app(server, web_app_framing(other.origin() + "/frame") +
                            "<script>report({ loaded: location.href })</script>");
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});

  std::optional<json> frame = find_report(other, "start_script", 40s);
  ASSERT_TRUE(frame) << app->stderr_text();
  EXPECT_EQ((*frame)["start_script"].type(), kString) << "a web page read a built-in file";
  ASSERT_TRUE(find_report(server, "after", 20s)) << app->stderr_text();
  EXPECT_EQ(server.count("/api/config"), 1u);
  EXPECT_EQ(loads_of_web_app(server), 1u);
  EXPECT_EQ(server.count("/app/"), 1u);
}

}  // namespace
}  // namespace velomir::e2e
