// The script bridge in the real engine: what pages of the server, of other origins and
// of frames inside them get back from each command.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/engine_scope.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;

constexpr const char* kCalls = R"HTML(<script>
window.print = () => report({ printed: true });
(async () => {
  const bytes = new Uint8Array([1, 2, 3]);
  const results = {
    enable: await call('enable_notifications'),
    notify_ok: await call('notify', { title: 't', body: 'b', extra: 1 }),
    notify_empty: await call('notify', {}),
    notify_no_body: await call('notify', { title: 't' }),
    notify_number: await call('notify', { title: 5, body: 'b' }),
    notify_bytes: await call('notify', bytes),
    print: await call('print_page'),
    connect: await call('connect'),
    upper: await call('Notify', { title: 't', body: 'b' }),
    space: await call('notify ', { title: 't', body: 'b' }),
    dash: await call('print-page'),
    opener: await call('plugin:opener|open_url', { url: 'https://example.org/opened' }),
    plugin_notify: await call('plugin:notification|notify', { options: { title: 'x' } }),
    permission: Notification.permission,
    has_bridge: typeof window.__VELOMIR__.invoke,
  };
  new Notification('standard', { body: 'interface' });
  await report(results);
})();
</script>)HTML";

TEST(Bridge, ServerPageGetsExactAnswersAndRejections) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, kCalls);
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});

  std::optional<json> results = find_report(server, "enable", 40s);
  ASSERT_TRUE(results) << app->stderr_text();
  const std::string prefix = "invalid args `title` for command `notify`: ";
  const std::pair<const char*, json> expected[] = {
      {"enable", {{"ok", true}, {"value", true}}},
      {"notify_ok", {{"ok", true}, {"value", nullptr}}},
      {"notify_empty", {{"ok", false}, {"value", prefix + "command notify missing required key title"}}},
      {"notify_no_body",
       {{"ok", false},
        {"value", "invalid args `body` for command `notify`: command notify missing required key body"}}},
      {"notify_number", {{"ok", false}, {"value", prefix + "invalid type: integer `5`, expected a string"}}},
      {"notify_bytes",
       {{"ok", false},
        {"value", prefix + "command notify expected a value for key title but the IPC call used a bytes payload"}}},
      {"print", {{"ok", true}, {"value", nullptr}}},
      {"connect", {{"ok", false}, {"value", "Command connect not allowed by ACL"}}},
      {"upper", {{"ok", false}, {"value", "Command Notify not allowed by ACL"}}},
      {"space", {{"ok", false}, {"value", "Command notify  not allowed by ACL"}}},
      {"dash", {{"ok", false}, {"value", "Command print-page not allowed by ACL"}}},
      {"opener", {{"ok", false}, {"value", "Command plugin:opener|open_url not allowed by ACL"}}},
      {"plugin_notify", {{"ok", false}, {"value", "Command plugin:notification|notify not allowed by ACL"}}},
      {"permission", "granted"},
      {"has_bridge", "function"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ((*results)[name], value) << name;

  // print_page ran the page's own print function.
  EXPECT_TRUE(find_report(server, "printed", 10s));
  // The refused opener command opened nothing.
  EXPECT_TRUE(desktop.handled_urls().empty());
  // The probe asked for gzip, as the configuration request always does.
  for (const auto& request : server.requests()) {
    if (request.path == "/api/config") EXPECT_EQ(request.headers.at("Accept-Encoding"), "gzip");
  }
}

// A frame of another origin inside an admitted page is judged by its own origin, and
// can't pass itself off as the start page.
TEST(Bridge, FrameOfAnotherOriginIsRefused) {
  TestServer other;
  other.http().Get("/frame", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(test_page(R"HTML(<script>
(async () => {
  const forged = await fetch('velomir-ipc://localhost/connect', {
      headers: { 'Origin': 'velomir://localhost', 'Velomir-Arguments': '{}' } })
    .then(async (r) => ({ status: r.status, body: await r.text() }), (e) => ({ error: String(e) }));
  await report({
    enable: await call('enable_notifications'),
    connect: await call('connect'),
    forged,
  });
})();
</script>)HTML"), "text/html");
  });
  other.start();

  Desktop desktop;
  TestServer server;
  serve_web_app(server, "<iframe src=\"" + other.origin() + "/frame\"></iframe>" +
                            "<script>call('enable_notifications').then(report)</script>");
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});

  std::optional<json> top = find_report(server, "ok", 40s);
  ASSERT_TRUE(top) << app->stderr_text();
  EXPECT_EQ(*top, json({{"ok", true}, {"value", true}}));

  std::optional<json> frame = find_report(other, "enable", 20s);
  ASSERT_TRUE(frame) << "frame requests: " << other.requests().size()
                     << ", handed off: " << desktop.handled_urls().size();
  EXPECT_EQ((*frame)["enable"], json({{"ok", false}, {"value", "Command enable_notifications not allowed by ACL"}}));
  EXPECT_EQ((*frame)["connect"], json({{"ok", false}, {"value", "Command connect not allowed by ACL"}}));
  if (test_engine() == TestEngine::webkit) {
    EXPECT_EQ((*frame)["forged"]["body"], "\"Command connect not allowed by ACL\"");
  } else {
    // Chromium's bridge is a binding: there is no velomir-ipc: scheme to fetch at all.
    EXPECT_TRUE((*frame)["forged"].contains("error")) << (*frame)["forged"];
  }
  EXPECT_TRUE(desktop.handled_urls().empty());
}

}  // namespace
}  // namespace velomir::e2e
