// The script bridge under attack, in the real engine: bodies the engine can't hand over,
// huge requests from a refused frame, another host on the bridge's scheme, and the start
// page framed by another site. Each test runs the attack from where an attacker would
// sit (a third-party frame inside the web app, or the web app's own page) and then
// checks, through a round trip of the web app's own page, that the app still answers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "shell/ipc.hpp"
#include "tests/e2e/web_app_fixture.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;

// Raw requests to the bridge, settling to {status, body} or {error}.
constexpr const char* kRawRequests = R"JS(
function send(url, init) {
  return fetch(url, init)
    .then(async (r) => ({ status: r.status, body: await r.text() }), (e) => ({ error: String(e) }));
}
const post = (url, init) => send(url, Object.assign({ method: 'POST' }, init));
const get = (url, headers) => send(url, { headers, cache: 'no-store' });
const formWithBlob = () => { const f = new FormData(); f.append('a', new Blob(['x'])); return f; };
)JS";

// A third-party frame: runs `attack` (an async function body that returns a report),
// reports it to its own server, then tells the web app it is done.
std::string third_party_frame(const std::string& attack) {
  return test_page(std::string("<script>") + kRawRequests + "(async () => {" + attack +
                   "})().then(async (result) => { await report(result); parent.postMessage('done', '*'); });"
                   "</script>");
}

// The web app: frames `frame_url`, and once the frame is done calls the bridge itself.
std::string web_app_framing(const std::string& frame_url) {
  return "<iframe src=\"" + frame_url + "\"></iframe><script>" + kRawRequests +
         "window.addEventListener('message', async () => {"
         "  await report({ after: await call('enable_notifications') });"
         "});</script>";
}

constexpr json::value_t kString = json::value_t::string;

json refusal(std::string_view text) { return {{"status", 400}, {"body", json(std::string(text)).dump()}}; }

json acl_refusal(const std::string& command) { return refusal("Command " + command + " not allowed by ACL"); }

// A request that the page's own process stopped: the page's fetch failed.
bool stopped_in_the_page(const json& result) { return result.contains("error") && !result.contains("status"); }

// A body of any kind never leaves the page: the engine could only hand a Blob's to the
// app by resolving it where no blob exists, which ends the app.
TEST(BridgeAttack, BodiesFromAThirdPartyFrameNeverLeaveThePage) {
  TestServer other;
  other.http().Get("/frame", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(third_party_frame(R"JS(
      const url = 'velomir-ipc://localhost/notify';
      return {
        blob: await post(url, { body: new Blob(['x']) }),
        json_blob: await post(url, { body: new Blob(['{}'], { type: 'application/json' }) }),
        form_with_blob: await post(url, { body: formWithBlob() }),
        call: await get(url, { 'Velomir-Arguments': '{"title":"t","body":"b"}' }),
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
    EXPECT_TRUE(stopped_in_the_page((*frame)[attack])) << attack << ": " << (*frame)[attack];
  }
  EXPECT_EQ((*frame)["call"], acl_refusal("notify"));
  std::optional<json> after = find_report(server, "after", 20s);
  ASSERT_TRUE(after) << app->stderr_text();
  EXPECT_EQ((*after)["after"], json({{"ok", true}, {"value", true}}));
  EXPECT_TRUE(app->running());
}

// The web app itself may call the bridge, but only as the bridge's own script does: a
// GET with its arguments in a header. A Blob labelled as JSON, the one body kind a page
// could dress up as a call, goes nowhere either.
TEST(BridgeAttack, ThePermittedPageCallsOnlyWithArgumentsInAHeader) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, std::string("<script>") + kRawRequests + R"JS(
(async () => {
  const url = 'velomir-ipc://localhost/';
  const notify = (headers) => get(url + 'notify', headers);
  const tooLarge = await window.__VELOMIR__.invoke('notify', { title: 'x'.repeat(1024 * 1024), body: '' })
    .then((value) => ({ value }), (error) => ({ error }));
  await report({
    json_blob: await post(url + 'notify', { body: new Blob(['{"title":"t","body":"b"}'], { type: 'application/json' }),
                                             headers: { 'Content-Type': 'application/json' } }),
    untyped_blob: await post(url + 'enable_notifications', { body: new Blob(['x']) }),
    form_with_blob: await post(url + 'enable_notifications', { body: formWithBlob() }),
    text: await post(url + 'enable_notifications', { body: '{}' }),
    header: await get(url + 'enable_notifications', { 'Velomir-Arguments': '%7B%7D' }),
    bare: await get(url + 'enable_notifications', {}),
    empty: await get(url + 'enable_notifications', { 'Velomir-Arguments': '' }),
    bytes: await get(url + 'enable_notifications', { 'Velomir-Bytes': '' }),
    both: await notify({ 'Velomir-Arguments': '{}', 'Velomir-Bytes': '' }),
    not_json: await notify({ 'Velomir-Arguments': '%7Btitle' }),
    over_limit: await notify({ 'Velomir-Arguments': '"' + 'x'.repeat(1024 * 1024) + '"' }),
    past_any_limit: await notify({ 'Velomir-Arguments': 'x'.repeat(4 * 1024 * 1024) }),
    too_large: tooLarge,
    bridge: await call('enable_notifications'),
  });
})();
</script>)JS");
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});

  std::optional<json> results = find_report(server, "bridge", 40s);
  ASSERT_TRUE(results) << app->stderr_text();
  for (const char* attack : {"json_blob", "untyped_blob", "form_with_blob", "text"}) {
    EXPECT_TRUE(stopped_in_the_page((*results)[attack])) << attack << ": " << (*results)[attack];
  }
  const json enabled = {{"status", 200}, {"body", "true"}};
  EXPECT_EQ((*results)["header"], enabled);
  EXPECT_EQ((*results)["empty"], enabled);
  EXPECT_EQ((*results)["bytes"], enabled);
  // A call without either header is what markup sends: refused before anything else.
  EXPECT_EQ((*results)["bare"], refusal(shell::ipc::kNotAScriptCallError));
  EXPECT_EQ((*results)["both"], refusal(shell::ipc::kTwoArgumentHeadersError));
  EXPECT_EQ((*results)["not_json"], refusal(shell::ipc::kInvalidJsonError));
  EXPECT_EQ((*results)["over_limit"], refusal(shell::ipc::kArgumentsTooLargeError));
  // Past what any call within the limit can encode to: stopped before it leaves the page.
  EXPECT_TRUE(stopped_in_the_page((*results)["past_any_limit"])) << (*results)["past_any_limit"];
  EXPECT_EQ((*results)["too_large"], json({{"error", shell::ipc::kArgumentsTooLargeError}}));
  EXPECT_EQ((*results)["bridge"], json({{"ok", true}, {"value", true}}));
  EXPECT_TRUE(app->running());
}

// HTML injected into the web app's own page, without script: every element that can
// load an address asks the bridge for print_page, a command the page may call and that
// takes no arguments. The page's own window.print counts what print_page runs.
constexpr const char* kMarkupPage = R"JS(
let printed = 0;
window.print = () => { velomirTest.post({ event: 'print', count: ++printed }); };
const settled = (element) => new Promise((resolve) => {
  element.onload = () => resolve('load');
  element.onerror = () => resolve('error');
});
// A frame's load of an address of another origin: it can no longer be read.
const navigated = (frame) => new Promise((resolve) => {
  frame.addEventListener('load', () => {
    try { frame.contentWindow.location.href; } catch (_) { resolve('load'); }
  });
});
velomirTest.actions.markup = async () => {
  const bridge = 'velomir-ipc://localhost/print_page';
  const holder = document.createElement('div');
  holder.innerHTML =
      `<img crossorigin src="${bridge}?img"><img src="${bridge}?plain-img">` +
      `<link rel="stylesheet" href="${bridge}?css"><iframe src="${bridge}?frame"></iframe>` +
      `<iframe name="target"></iframe><form action="${bridge}" target="target"><input name="form"></form>`;
  // Scripts that markup brings in run when the parser meets them, not from innerHTML:
  // put that one in as the parser would.
  const script = document.createElement('script');
  script.src = bridge + '?script';
  const loads = [...holder.querySelectorAll('img, link, iframe[src]'), script].map(settled);
  const target = holder.querySelector('iframe[name=target]');
  const form = holder.querySelector('form');
  document.body.append(...holder.children, script);
  const submitted = navigated(target);
  form.submit();
  const hand_made = await fetch(bridge, { cache: 'no-store' }).then((r) => r.text(), (e) => String(e));
  return { settled: (await Promise.all(loads)).length, form: await submitted, hand_made };
};
)JS";

// Markup alone can't call the bridge: no command runs for an image, a style sheet, a
// script, a frame or a form that asks for a bridge address in the web app's own page,
// though the page may call the command and its script's calls still work.
TEST(BridgeAttack, MarkupInTheWebAppsOwnPageCallsNothing) {
  Desktop desktop;
  ScriptedWebApp app(kMarkupPage);
  ASSERT_TRUE(app.launch(desktop));

  Json markup = app.run({{"action", "markup"}});
  ASSERT_FALSE(markup.is_null());
  ASSERT_FALSE(markup.contains("error")) << markup;
  // Every element and the form got their answer, so the bridge saw each of them before
  // the calls below.
  EXPECT_EQ(markup["value"]["settled"], 5) << markup;
  EXPECT_EQ(markup["value"]["form"], "load");
  EXPECT_EQ(markup["value"]["hand_made"], Json(std::string(shell::ipc::kNotAScriptCallError)).dump());

  // The script bridge's own call runs the command once; one more round trip, so a print
  // of any of the markup's requests would have been reported by now.
  Json outcome = app.run({{"calls", Json::array({bridge_call("print_page")})}});
  ASSERT_FALSE(outcome.is_null());
  EXPECT_EQ(outcome["answers"], Json::array({fulfilled(nullptr)}));
  ASSERT_TRUE(app.wait_for_events("print", 1, std::chrono::seconds(10)));
  ASSERT_FALSE(app.run(Json::object()).is_null());
  EXPECT_EQ(app.events("print").size(), 1u);
  EXPECT_TRUE(app.velomir().running());
}

std::optional<long> status_kib(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return std::nullopt;
}

// 256 MB from a refused frame: the body never leaves the page's own process, so the UI
// process never holds it, and the web app's own calls answer. (Headers are another
// matter: the engine copies every request's headers into the UI process, whatever their
// address, before anyone can look at them. The bridge refuses oversized ones undecoded.)
TEST(BridgeAttack, AHugeBodyFromARefusedFrameNeverReachesTheApp) {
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
  EXPECT_TRUE(stopped_in_the_page((*frame)["huge"])) << (*frame)["huge"];
  std::optional<json> after = find_report(server, "after", 30s);
  ASSERT_TRUE(after) << app->stderr_text();
  EXPECT_EQ((*after)["after"], json({{"ok", true}, {"value", true}}));

  // The UI process's high-water mark: it never held a copy of the 256 MB. Its own peak
  // here is under 300 MiB (GTK's GL renderer on the software rasterizer takes the most).
  // Built with AddressSanitizer, its shadow memory and the quarantine of freed blocks
  // make the peak say nothing about what the app held.
  const long peak_kib = status_kib(app->pid(), "VmHWM:").value_or(-1);
  std::cout << "UI process peak RSS (VmHWM): " << peak_kib << " KiB\n";
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak_kib, 400L * 1024);
#endif
  EXPECT_TRUE(app->running());
}

// 50 MiB argument headers, from the web app's own page and from a refused frame inside
// it: the page's own process stops them, so the bridge never gets them (no answer of the
// bridge's comes back) and the web app's calls still answer. The engine itself still
// tells the UI process about every request it starts, headers and all, before any
// extension hears of it (for the web view's resource-load-started), whatever the
// request's address: the message's buffer, the decoded request and the request handed to
// that signal, more of them at once when the UI process falls behind the page. That
// peak is the engine's, not the bridge's, so it is shown here but not bounded.
TEST(BridgeAttack, HugeArgumentHeadersStopInThePage) {
  constexpr const char* kHugeHeaders = R"JS(
      const huge = 'x'.repeat(50 * 1024 * 1024);
      const url = 'velomir-ipc://localhost/notify';
      return {
        arguments: await get(url, { 'Velomir-Arguments': huge }),
        bytes: await get(url, { 'Velomir-Bytes': huge }),
        just_past_the_limit: await get(url, { 'Velomir-Arguments': 'x'.repeat(3 * 1024 * 1024 + 1) }),
      };
  )JS";
  TestServer other;
  other.http().Get("/frame", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(third_party_frame(kHugeHeaders), "text/html");
  });
  other.start();

  // The page waits for the test's go (a request the server holds until then), so the
  // UI process's peak can be read before the attack.
  std::mutex mutex;
  std::condition_variable changed;
  bool go = false;
  Desktop desktop;
  TestServer server;
  server.http().Get("/go", [&](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 60s, [&] { return go; });
    response.set_content("go", "text/plain");
  });
  serve_web_app(server, std::string("<script>") + kRawRequests + R"JS(
(async () => {
  await report({ ready: true });
  await fetch('/go');
  const own = await (async () => {)JS" + kHugeHeaders + R"JS(})();
  const frameDone = new Promise((resolve) => window.addEventListener('message', resolve));
  const frame = document.createElement('iframe');
  frame.src = )JS" + json(other.origin() + "/frame").dump() + R"JS(;
  document.body.append(frame);
  await frameDone;
  await report({ own, after: await call('enable_notifications') });
})();
</script>)JS");
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
  ASSERT_TRUE(find_report(server, "ready", 40s)) << app->stderr_text();
  const long peak_before = status_kib(app->pid(), "VmHWM:").value_or(-1);
  {
    std::lock_guard lock(mutex);
    go = true;
  }
  changed.notify_all();

  std::optional<json> frame = find_report(other, "arguments", 60s);
  std::optional<json> own = find_report(server, "own", 60s);
  ASSERT_TRUE(frame && own) << app->stderr_text();
  for (const char* attack : {"arguments", "bytes", "just_past_the_limit"}) {
    EXPECT_TRUE(stopped_in_the_page((*frame)[attack])) << "frame " << attack << ": " << (*frame)[attack];
    EXPECT_TRUE(stopped_in_the_page((*own)["own"][attack])) << "own " << attack << ": " << (*own)["own"][attack];
  }
  EXPECT_EQ((*own)["after"], json({{"ok", true}, {"value", true}}));
  const long peak_after = status_kib(app->pid(), "VmHWM:").value_or(-1);
  std::cout << "UI process peak (VmHWM): " << peak_before << " -> " << peak_after << " KiB\n";
  EXPECT_TRUE(app->running());
}

TEST(BridgeAttack, OnlyTheHostLocalhostIsTheBridge) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, std::string("<script>") + kRawRequests + R"JS(
(async () => {
  const notify = { 'Velomir-Arguments': '{"title":"t","body":"b"}' };
  await report({
    evil: await get('velomir-ipc://evil.example/notify', notify),
    evil_enable: await get('velomir-ipc://evil.example/enable_notifications', { 'Velomir-Arguments': '{}' }),
    ip: await get('velomir-ipc://127.0.0.1/enable_notifications', { 'Velomir-Arguments': '{}' }),
    localhost: await get('velomir-ipc://localhost/enable_notifications', { 'Velomir-Arguments': '{}' }),
    bare_evil: await get('velomir-ipc://evil.example/enable_notifications', {}),
  });
})();
</script>)JS");
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});

  std::optional<json> results = find_report(server, "evil", 40s);
  ASSERT_TRUE(results) << app->stderr_text();
  const json wrong_host = refusal(shell::ipc::kWrongHostError);
  EXPECT_EQ((*results)["evil"], wrong_host);
  EXPECT_EQ((*results)["evil_enable"], wrong_host);
  EXPECT_EQ((*results)["ip"], wrong_host);
  EXPECT_EQ((*results)["localhost"], json({{"status", 200}, {"body", "true"}}));
  // No header: no call, whichever host it went to.
  EXPECT_EQ((*results)["bare_evil"], refusal(shell::ipc::kNotAScriptCallError));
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
