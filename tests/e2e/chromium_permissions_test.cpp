// Page permissions on the Chromium engine, in the real velomir: the web app that the app
// connected to gets Chromium's own prompt, in the user's language, and its request waits
// for it; a frame of another origin is refused without one. The prompt is seen as pixels
// of its own (white) over a page of one colour; the page tells its side: what its request
// got and the state the Permissions API says. (The built-in origin's refusals, which no
// test page can reach here, are tested on the engine glue:
// velomir_chromium_page_permissions_e2e_test.)
#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>
#include <httplib.h>

#include "config/app_config.hpp"
#include "tests/e2e/web_app_fixture.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// The page is one colour, so Chromium's own white on it is its prompt. As root Chromium
// shows a white info bar over the page as well, lower than any prompt.
constexpr const char* kPageColour = "1f6f8b";
constexpr const char* kPromptColour = "ffffff";
constexpr int kTallestBar = 80;
// The prompt's buttons, one above the other; the lowest refuses ("Nooit toestaan").
constexpr const char* kPromptButtonColour = "d3e3fd";

std::optional<Box> colour_box(const Desktop& desktop, const std::string& window, const char* colour) {
  std::istringstream text(run({fixture_binary("x11-color-box"), window, colour}, desktop.environment()));
  Box box;
  if (!(text >> box.x >> box.y >> box.width >> box.height)) return std::nullopt;
  return box;
}

bool prompt_shows(const Desktop& desktop, const std::string& window) {
  std::optional<Box> white = colour_box(desktop, window, kPromptColour);
  return white && white->height > kTallestBar;
}

// Velomir's Chromium window: the one visible window of the desktop entry's class.
std::optional<std::string> chromium_window(const Desktop& desktop) {
  std::optional<std::string> found;
  eventually([&] {
    std::istringstream lines(
        desktop.xdotool({"search", "--onlyvisible", "--class", std::string(config::kIdentifier)}));
    std::string line;
    if (std::getline(lines, line) && !line.empty()) found = line;
    return found.has_value();
  }, std::chrono::seconds(20));
  return found;
}

// The page in its colour; "ask" asks for the location and "facts" tells what the
// request got so far, the state the Permissions API says, and the page's language.
const std::string kAskingPage = std::string("document.documentElement.style.background = '#") + kPageColour +
                                "'; document.body.style.visibility = 'hidden';" + R"JS(
let located = 'none';
velomirTest.actions.ask = () => {
  navigator.geolocation.getCurrentPosition(() => { located = 'granted'; },
                                           (error) => { located = 'refused ' + error.code; });
  return 'asked';
};
velomirTest.actions.askMany = (step) => {
  for (let i = 0; i < step.times; ++i) {
    navigator.geolocation.getCurrentPosition(() => { answers.push('granted'); },
                                             (error) => { answers.push('refused ' + error.code); });
  }
  return 'asked';
};
const answers = [];
velomirTest.actions.answers = (step) => new Promise((done) => {
  const look = () => answers.length >= step.count ? done(answers) : setTimeout(look, 50);
  look();
});
velomirTest.actions.facts = async () => ({
  located,
  state: (await navigator.permissions.query({ name: 'geolocation' })).state,
  language: navigator.language,
});
)JS";

TEST(ChromiumPermissions, TheWebAppGetsChromiumsPromptInTheUsersLanguage) {
  Desktop desktop;
  ScriptedWebApp app(kAskingPage);
  ASSERT_TRUE(app.launch(desktop, {{"VELOMIR_ENGINE", "chromium"}, {"LANG", "nl_NL.UTF-8"}}));
  std::optional<std::string> window = chromium_window(desktop);
  ASSERT_TRUE(window) << app.velomir().stderr_text();
  ASSERT_TRUE(eventually([&] { return colour_box(desktop, *window, kPageColour).has_value(); }, 20s));
  EXPECT_FALSE(prompt_shows(desktop, *window));

  Json asked = app.run({{"action", "ask"}});
  ASSERT_EQ(asked["value"], "asked") << asked;
  ASSERT_TRUE(eventually([&] { return prompt_shows(desktop, *window); }, 20s)) << "no prompt over the page";
  Json facts = app.run({{"action", "facts"}});
  EXPECT_EQ(facts["value"]["located"], "none") << facts;  // it waits for the user
  EXPECT_EQ(facts["value"]["state"], "prompt") << facts;
  // The prompt speaks the language Chromium runs in, which the page's language follows.
  EXPECT_EQ(facts["value"]["language"], "nl-NL")
      << facts << (access("/usr/lib/chromium/locales/nl.pak", F_OK) == 0 ? "" : "; Chromium's Dutch comes with chromium-l10n");
}

// A burst of requests is one prompt, and the user's one answer settles them all: here
// "Nooit toestaan", the lowest of its buttons.
TEST(ChromiumPermissions, ABurstOfRequestsIsOnePromptAndOneAnswer) {
  Desktop desktop;
  ScriptedWebApp app(kAskingPage);
  ASSERT_TRUE(app.launch(desktop, {{"VELOMIR_ENGINE", "chromium"}, {"LANG", "nl_NL.UTF-8"}}));
  std::optional<std::string> window = chromium_window(desktop);
  ASSERT_TRUE(window) << app.velomir().stderr_text();
  ASSERT_TRUE(eventually([&] { return colour_box(desktop, *window, kPageColour).has_value(); }, 20s));

  Json asked = app.run({{"action", "askMany"}, {"times", 20}});
  ASSERT_EQ(asked["value"], "asked") << asked;
  ASSERT_TRUE(eventually([&] { return prompt_shows(desktop, *window); }, 20s)) << "no prompt over the page";
  // One prompt: its buttons are all the buttons' colour there is.
  std::optional<Box> buttons = colour_box(desktop, *window, kPromptButtonColour);
  ASSERT_TRUE(buttons) << "the prompt has no buttons";
  Json waiting = app.run({{"action", "facts"}});
  EXPECT_EQ(waiting["value"]["located"], "none") << waiting;

  // Chromium takes no click on a prompt that has only just shown: clicked until it goes.
  const std::string x = std::to_string(buttons->x + buttons->width / 2);
  const std::string y = std::to_string(buttons->y + buttons->height - 10);
  ASSERT_TRUE(eventually([&] {
    desktop.xdotool({"mousemove", "--window", *window, x, y, "click", "1"});
    return eventually([&] { return !colour_box(desktop, *window, kPromptButtonColour); }, std::chrono::seconds(1));
  }, std::chrono::seconds(20), std::chrono::milliseconds(0))) << "the prompt took no answer";
  Json answers = app.run({{"action", "answers"}, {"count", 20}});
  ASSERT_TRUE(answers["value"].is_array()) << answers;
  EXPECT_EQ(answers["value"], Json(std::vector<std::string>(20, "refused 1"))) << answers;
  EXPECT_TRUE(eventually([&] { return !prompt_shows(desktop, *window); }, 20s)) << "a prompt is left";
  EXPECT_FALSE(colour_box(desktop, *window, kPromptButtonColour));
}

// A frame of another origin (another port of 127.0.0.1) that asks as soon as it loads.
TEST(ChromiumPermissions, AFrameOfAnotherOriginIsRefusedWithoutAPrompt) {
  Desktop desktop;
  TestServer other;
  other.http().Get("/frame", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        "<!doctype html><script>navigator.geolocation.getCurrentPosition(() => parent.postMessage('granted', '*'),"
        " (error) => parent.postMessage('refused ' + error.code, '*'));</script>",
        "text/html");
  });
  other.start();
  ScriptedWebApp app(kAskingPage + R"JS(
const framed = new Promise((done) => addEventListener('message', (event) => done(event.data)));
const frame = document.createElement('iframe');
frame.src = )JS" + Json(other.origin() + "/frame").dump() + R"JS(;
frame.style.cssText = 'width:1px;height:1px;border:0';
document.documentElement.append(frame);
velomirTest.actions.framed = () => framed;
)JS");
  ASSERT_TRUE(app.launch(desktop, {{"VELOMIR_ENGINE", "chromium"}}));
  std::optional<std::string> window = chromium_window(desktop);
  ASSERT_TRUE(window) << app.velomir().stderr_text();

  Json framed = app.run({{"action", "framed"}});
  EXPECT_EQ(framed["value"], "refused 1") << framed;  // PERMISSION_DENIED
  ASSERT_TRUE(eventually([&] { return colour_box(desktop, *window, kPageColour).has_value(); }, 20s));
  EXPECT_FALSE(prompt_shows(desktop, *window));
}

// The web app opens an app window (a popup, after a click) that goes on to a page of
// another origin, which asks for the location as soon as it loads.
TEST(ChromiumPermissions, APageOfAnotherOriginInAnAppWindowIsRefusedWithoutAPrompt) {
  Desktop desktop;
  TestServer other;
  other.http().Get("/asks", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string("<!doctype html><title>other</title><style>html { background: #") + kPageColour +
                             "; }</style><script>navigator.geolocation.getCurrentPosition("
                             "() => report('granted'), (error) => report('refused ' + error.code));"
                             "function report(located) { fetch('/report', { method: 'POST',"
                             " body: JSON.stringify({ located }) }); }</script>",
                         "text/html");
  });
  other.start();
  TestServer server;
  const std::string asks = other.origin() + "/asks";
  server.http().Get("/app/popup", [asks](const httplib::Request&, httplib::Response& response) {
    response.set_content("<!doctype html><script>location.href = " + Json(asks).dump() + ";</script>", "text/html");
  });
  serve_web_app(server, R"(<a id="open" href="#" style="display:block;height:300px;width:600px">open</a><script>
document.getElementById('open').addEventListener('click', (event) => {
  event.preventDefault();
  window.open('/app/popup', '', 'width=500,height=400');
});
pageOnScreen.then(() => report({ ready: true }));
</script>)");
  auto app = desktop.launch_velomir({{"VELOMIR_ENGINE", "chromium"}, {"VELOMIR_SERVER", server.origin()}});
  ASSERT_TRUE(find_report(server, "ready", 40s)) << app->stderr_text();
  std::optional<std::string> main = chromium_window(desktop);
  ASSERT_TRUE(main) << app->stderr_text();
  desktop.xdotool({"mousemove", "--window", *main, "100", "100", "click", "1"});

  ASSERT_TRUE(eventually([&] { return !other.reports().empty(); }, 30s)) << app->stderr_text();
  EXPECT_EQ(Json::parse(other.reports().front(), nullptr, false), Json({{"located", "refused 1"}}));
  std::optional<std::string> popup;
  ASSERT_TRUE(eventually([&] {
    std::istringstream lines(
        desktop.xdotool({"search", "--onlyvisible", "--class", std::string(config::kIdentifier)}));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line != *main) popup = line;
    }
    return popup && colour_box(desktop, *popup, kPageColour).has_value();
  }, 20s)) << "no app window showing the other page";
  EXPECT_FALSE(prompt_shows(desktop, *popup));
}

}  // namespace
}  // namespace velomir::e2e
