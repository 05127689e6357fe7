// Page permissions on the Chromium engine, in the real velomir: the web app that the app
// connected to gets Chromium's own prompt, in the user's language, and its request waits
// for it; a frame of another origin is refused without one. The prompt is seen as pixels
// of its own (white) over a page of one colour; the page tells its side: what its request
// got and the state the Permissions API says. (The built-in origin's refusals, which no
// test page can reach here, are tested on the engine glue:
// velomir_chromium_page_permissions_e2e_test.)
#include <sstream>

#include <gtest/gtest.h>
#include <httplib.h>

#include "config/app_config.hpp"
#include "tests/e2e/web_app_fixture.hpp"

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
  EXPECT_EQ(facts["value"]["language"], "nl-NL") << facts;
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

}  // namespace
}  // namespace velomir::e2e
