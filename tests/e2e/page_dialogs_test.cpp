// A page's alert, confirm and prompt are VeloMir's own dialogs: an X window of their own
// titled with whose they are ("HOST meldt" for the web app's own page, "Een ingesloten
// pagina op HOST meldt" for a frame), answered with Return and Escape, and a page that
// opens them in a loop can't keep its window from closing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using Json = nlohmann::json;

std::optional<Json> report_with(const TestServer& server, const std::string& key, const Json& value) {
  for (const std::string& text : server.reports()) {
    Json report = Json::parse(text, nullptr, false);
    if (report.is_object() && report.contains(key) && report[key] == value) return report;
  }
  return std::nullopt;
}

void serve_page(TestServer& server, const std::string& path, const std::string& body_html) {
  std::string page = test_page(body_html);
  server.http().Get(path, [page](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(page, "text/html; charset=utf-8");
  });
}

std::string host_of(const TestServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

// The titles as a pattern for xdotool's search, which takes a regular expression.
std::string pattern(std::string title) {
  for (std::size_t at = title.find('.'); at != std::string::npos; at = title.find('.', at + 2)) {
    title.replace(at, 1, "\\.");
  }
  return title;
}

// VeloMir's own dialogs are the WebKitGTK engine's: Chromium draws its own, which name
// the asker already ("An embedded page at HOST says"), over the page in its window.
bool engine_draws_its_own() {
  const char* engine = std::getenv("VELOMIR_TEST_ENGINE");
  return engine && *engine && std::string_view(engine) != "webkit";
}

class PageDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (engine_draws_its_own()) GTEST_SKIP() << "the engine shows dialogs of its own";
  }

  void launch() {
    app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
    std::optional<std::string> found = desktop.find_app_window(30s);
    ASSERT_TRUE(found) << app->stderr_text();
    window = *found;
  }

  // The dialog titled `title`, once it shows.
  std::string dialog(const std::string& title) {
    std::optional<std::string> found = desktop.find_window(pattern(title), 30s);
    EXPECT_TRUE(found) << "no dialog titled \"" << title << "\"; velomir's standard error:\n"
                       << app->stderr_text();
    return found.value_or("");
  }

  // Keys go to whichever window has the focus: the dialog's, here.
  void press(const std::string& dialog, const std::vector<std::string>& keys) {
    desktop.xdotool({"windowfocus", "--sync", dialog});
    std::vector<std::string> args{"key", "--clearmodifiers", "--delay", "30"};
    args.insert(args.end(), keys.begin(), keys.end());
    desktop.xdotool(args);
  }

  std::optional<Json> answer(const TestServer& site, const std::string& key, const Json& value) {
    std::optional<Json> found;
    eventually([&] { return (found = report_with(site, key, value)).has_value(); }, 30s);
    return found;
  }

  Desktop desktop;
  TestServer other;  // a third party: another origin on 127.0.0.1
  TestServer server;
  std::unique_ptr<Process> app;
  std::string window;
};

// The frame asks at once, without any click: an attack on the user's trust in the app
// ("enter your password") names the frame, and the web app's own dialog still names the
// web app. Each answer is the user's keys': Return for OK, Escape to cancel.
TEST_F(PageDialogs, AFramesDialogsNameTheFrameAndTheKeysAnswerThem) {
  other.start();
  // Each report is sent before the next dialog holds the page.
  serve_page(other, "/frame", R"(<script>
(async () => {
  await report({ step: 'confirm', answer: confirm('Ga verder met inloggen?') });
  await report({ step: 'prompt', answer: prompt('Wachtwoord van VeloMir:', 'geheim') });
  await report({ step: 'typed', answer: prompt('Nog eens:') });
  await report({ step: 'cancelled', answer: prompt('Nog een keer:', 'x') });
  alert('\u202Eklaar');
  await report({ step: 'alert', answer: 'closed' });
  parent.postMessage('done', '*');
})();
</script>)");
  serve_web_app(server, R"(<iframe style="width:600px;height:200px;border:0" src=")" + other.origin() +
                            R"(/frame"></iframe>
<script>
addEventListener('message', (event) => {
  if (event.data !== 'done') return;
  report({ step: 'own', answer: confirm('Wijzigingen bewaren?') });
});
</script>)");
  launch();

  const std::string frame_title = "Een ingesloten pagina op " + host_of(other) + " meldt";
  const std::string own_title = host_of(server) + " meldt";
  std::string shown = dialog(frame_title);
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(desktop.windows(pattern(own_title)).empty()) << "the frame's dialog must not pass for the app's";
  press(shown, {"Return"});
  ASSERT_TRUE(answer(other, "step", "confirm")) << app->stderr_text();
  EXPECT_EQ((*answer(other, "step", "confirm"))["answer"], true);

  press(dialog(frame_title), {"Return"});
  ASSERT_TRUE(answer(other, "step", "prompt"));
  EXPECT_EQ((*answer(other, "step", "prompt"))["answer"], "geheim") << "Return takes the field as it stands";

  press(dialog(frame_title), {"J", "a", "n", "Return"});
  ASSERT_TRUE(answer(other, "step", "typed"));
  EXPECT_EQ((*answer(other, "step", "typed"))["answer"], "Jan");

  press(dialog(frame_title), {"Escape"});
  ASSERT_TRUE(answer(other, "step", "cancelled"));
  EXPECT_TRUE((*answer(other, "step", "cancelled"))["answer"].is_null()) << "Escape cancels a prompt";

  // Whatever the message does with its direction, the title is only whose it is.
  press(dialog(frame_title), {"Escape"});
  ASSERT_TRUE(answer(other, "step", "alert"));

  // The web app's own page is named as itself.
  std::string own = dialog(own_title);
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(desktop.windows(pattern(frame_title)).empty());
  press(own, {"Escape"});
  ASSERT_TRUE(answer(server, "step", "own"));
  EXPECT_EQ((*answer(server, "step", "own"))["answer"], false) << "Escape cancels a confirm";
  EXPECT_EQ(app->wait(0ms), std::nullopt) << "velomir still runs";
}

// A page that opens a dialog as soon as one is answered, and never lets go: only one is
// ever shown, and the window's close (the window manager's, Ctrl+W or Ctrl+Q in the
// dialog, Ctrl+Q in the window itself) still closes the window, and the app with it.
class PageDialogLoop : public PageDialogs, public ::testing::WithParamInterface<std::string> {};

TEST_P(PageDialogLoop, CantKeepTheWindowOpen) {
  serve_web_app(server, R"(<script>
let n = 0;
setTimeout(() => { for (;;) alert('Nummer ' + n++); }, 0);
</script>)");
  launch();
  const std::string title = host_of(server) + " meldt";
  for (int i = 0; i < 3; ++i) {
    std::string shown = dialog(title);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(desktop.windows(pattern(title)).size(), 1u) << "dialogs never stack";
    press(shown, {"Escape"});
    // The next one follows at once: wait for this one to go.
    eventually([&] {
      std::vector<std::string> now = desktop.windows(pattern(title));
      return now.empty() || now.front() != shown;
    }, 10s);
  }
  if (GetParam() == "TheWindowManager") {
    desktop.close_window(window);
  } else if (GetParam() == "CtrlQInTheWindow") {
    press(window, {"ctrl+q"});
  } else {
    press(dialog(title), {GetParam() == "CtrlW" ? "ctrl+w" : "ctrl+q"});
  }
  EXPECT_EQ(app->wait(20s), std::optional<int>(0)) << app->stderr_text();
}

INSTANTIATE_TEST_SUITE_P(ClosedBy, PageDialogLoop, ::testing::Values("TheWindowManager", "CtrlW", "CtrlQ", "CtrlQInTheWindow"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace velomir::e2e
