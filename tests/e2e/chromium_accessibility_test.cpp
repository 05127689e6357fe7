// VeloMir with a screen reader: on Chromium the page's content is on the accessibility
// bus and a press through AT-SPI reaches the page as the user's own; on WebKitGTK the
// window's tree ends at its web view. The desktop's private session bus gets an
// accessibility bus of its own (at-spi-bus-launcher, with at-spi2-registryd started on
// it), the screen reader is turned on there as a user's settings do (before VeloMir
// starts, or later in a session that tells every program), and an AT-SPI client of the
// test reads and presses the page. Every wait is on something a peer saw (the bus's
// answer, a page's report, the client's end, the default handler's log); a deadline
// only ends a hung test.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/app_config.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

constexpr const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The words of a process's command line (Chromium's helpers join theirs with spaces).
std::vector<std::string> command_line_of(int pid) {
  std::string text = read_text("/proc/" + std::to_string(pid) + "/cmdline");
  std::replace(text.begin(), text.end(), '\0', ' ');
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

bool has_word(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The desktop of a user whose screen reader is on: the suite's own switches that keep
// programs off the accessibility bus (NO_AT_BRIDGE, GTK_A11Y) are not in it.
Environment with_accessibility(Environment env) {
  env.erase("NO_AT_BRIDGE");
  env.erase("GTK_A11Y");
  return env;
}

// The accessibility bus of one desktop: at-spi-bus-launcher on its session bus, its
// bus's socket in the desktop's runtime folder. Its settings live in the launcher's
// memory (the private bus has no dconf service), which is where a screen reader's
// "on" is kept for the programs that start after it.
class AccessibilityBus {
 public:
  explicit AccessibilityBus(const Desktop& desktop) : desktop_(desktop) {
    Environment env = desktop.environment();
    env["GSETTINGS_BACKEND"] = "memory";
    launcher_ = std::make_unique<Process>(std::vector<std::string>{kBusLauncher, "--launch-immediately"}, env,
                                          desktop.home());
  }

  // The accessibility bus's address, once the launcher answers on the session bus.
  std::optional<std::string> address() const {
    std::optional<std::string> found;
    eventually([&] {
      std::string answer = call({"-m", "org.a11y.Bus.GetAddress"});
      if (answer.find("unix:") == std::string::npos) return false;
      found = answer;
      return true;
    }, 20s);
    return found;
  }

  // What the desktop's settings do when the user turns the screen reader on.
  void turn_screen_reader_on() const {
    call({"-m", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "ScreenReaderEnabled", "<true>"});
  }

  // "true" or "false": org.a11y.Status's property, as the launcher answers it.
  std::string status(const std::string& property) const {
    std::string answer = call({"-m", "org.freedesktop.DBus.Properties.Get", "org.a11y.Status", property});
    if (answer.find("true") != std::string::npos) return "true";
    if (answer.find("false") != std::string::npos) return "false";
    return answer;
  }

  std::string launcher_errors() const { return launcher_->stderr_text(); }

 private:
  std::string call(const std::vector<std::string>& method) const {
    std::vector<std::string> argv{"gdbus", "call", "--session", "-d", "org.a11y.Bus", "-o", "/org/a11y/bus"};
    argv.insert(argv.end(), method.begin(), method.end());
    return run(argv, desktop_.environment());
  }

  const Desktop& desktop_;
  std::unique_ptr<Process> launcher_;
};

// What the test's screen reader found ("what" → value), from its "what: value" lines.
std::map<std::string, std::string> lines_of(const std::string& output) {
  std::map<std::string, std::string> found;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(": ");
    if (colon != std::string::npos) found[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return found;
}

struct ScreenReaderRun {
  std::optional<int> status;
  std::map<std::string, std::string> found;
  std::string errors;
};

// The test's AT-SPI client (velomir-test-screen-reader) with `arguments`, to its end.
ScreenReaderRun run_screen_reader(const Desktop& desktop, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{VELOMIR_SCREEN_READER};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Process reader(argv, with_accessibility(desktop.environment()), desktop.home());
  ScreenReaderRun result;
  result.status = reader.wait(90s);
  result.found = lines_of(reader.stdout_text());
  result.errors = reader.stderr_text();
  return result;
}

// Finds the Chromium application, the web document with `heading`, and presses the
// element of `role` named `name`.
ScreenReaderRun read_and_press(const Desktop& desktop, const std::string& heading, const std::string& role,
                               const std::string& name) {
  return run_screen_reader(desktop, {heading, role, name});
}

// VeloMir on `engine` in the session's environment (what the desktop gives every program).
std::unique_ptr<Process> launch_velomir_on(const Desktop& desktop, const std::string& engine,
                                           const TestServer& server, const Environment& session = {}) {
  Environment env = with_accessibility(desktop.environment());
  for (const auto& [name, value] : session) env[name] = value;
  env["VELOMIR_ENGINE"] = engine;
  env["VELOMIR_SERVER"] = server.origin();
  return std::make_unique<Process>(std::vector<std::string>{velomir_binary()}, env, desktop.home());
}

std::string profile_switch(const Desktop& desktop) {
  return "--user-data-dir=" + desktop.environment().at("XDG_DATA_HOME") + "/" + std::string(config::kIdentifier) +
         "/chromium";
}

class ScreenReaderDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus_.address()) << "at-spi-bus-launcher (package at-spi2-core) did not answer:\n"
                                << bus_.launcher_errors();
  }

  void turn_screen_reader_on() {
    bus_.turn_screen_reader_on();
    // The launcher turns the toolkits' switch on with the screen reader's.
    ASSERT_EQ(bus_.status("ScreenReaderEnabled"), "true");
    ASSERT_EQ(bus_.status("IsEnabled"), "true");
  }

  Desktop desktop_;
  AccessibilityBus bus_{desktop_};
};
using ChromiumAccessibility = ScreenReaderDesktop;
using WebKitAccessibility = ScreenReaderDesktop;

// When the screen reader starts, and what the session gives every program.
struct ScreenReaderStart {
  std::string name;
  bool before_velomir = true;  // else once VeloMir's page has loaded
  Environment session;
};

const ScreenReaderStart kScreenReaderStarts[] = {
    // Chromium reads the switch once, as it starts: the screen reader is on by then.
    {"BeforeVeloMir", true, {}},
    // Debian's X sessions give every program QT_ACCESSIBILITY=1 (at-spi2-core's
    // Xsession.d), so Chromium is on the bus whatever the switch said at its start.
    {"LaterInADebianXSession", false, {{"QT_ACCESSIBILITY", "1"}}},
};

// By its name in test lists (gtest would print its bytes).
void PrintTo(const ScreenReaderStart& start, std::ostream* out) { *out << start.name; }

class ChromiumAccessibilityByStart : public ChromiumAccessibility,
                                     public ::testing::WithParamInterface<ScreenReaderStart> {};

// The page reports what its presses were: the trusted events the user's press makes.
constexpr const char* kMembersPage = R"HTML(<h1>Ledenlijst</h1>
<button id="aanmelden">Aanmelden</button>
<script>
const seen = [];
for (const type of ['pointerdown', 'mousedown', 'click']) {
  addEventListener(type, (event) => { if (event.isTrusted) seen.push(type); }, true);
}
document.getElementById('aanmelden').addEventListener('click', () => report({ pressed: seen }));
report({ loaded: location.href });
</script>)HTML";

TEST_P(ChromiumAccessibilityByStart, AScreenReaderReadsTheServersPageAndPressesItsButton) {
  const ScreenReaderStart& start = GetParam();
  if (start.before_velomir) {
    ASSERT_NO_FATAL_FAILURE(turn_screen_reader_on());
  } else {
    ASSERT_EQ(bus_.status("IsEnabled"), "false");
  }
  TestServer server;
  serve_web_app(server, kMembersPage);
  auto app = launch_velomir_on(desktop_, "chromium", server, start.session);
  ASSERT_TRUE(find_report(server, "loaded", 40s)) << what_happened(*app, server);
  if (!start.before_velomir) {
    ASSERT_NO_FATAL_FAILURE(turn_screen_reader_on());
  }

  ScreenReaderRun reader = read_and_press(desktop_, "Ledenlijst", "push button", "Aanmelden");
  ASSERT_EQ(reader.status, 0) << reader.errors << what_happened(*app, server);
  EXPECT_EQ(reader.found["address"], server.origin() + "/app/") << reader.errors;
  EXPECT_EQ(reader.found["heading"], "Ledenlijst");
  EXPECT_EQ(reader.found["pressed"], "push button press");

  // The page's round trip: the press came as the user's own, pointer events and all.
  std::optional<nlohmann::json> pressed = find_report(server, "pressed", 20s);
  ASSERT_TRUE(pressed) << what_happened(*app, server);
  EXPECT_EQ((*pressed)["pressed"], (nlohmann::json{"pointerdown", "mousedown", "click"}));

  // The application on the bus is VeloMir's Chromium, which found the screen reader by
  // itself: no switch forces its renderers' accessibility.
  const std::vector<std::string> browser = command_line_of(std::stoi(reader.found["application"]));
  EXPECT_TRUE(has_word(browser, profile_switch(desktop_))) << reader.found["application"];
  EXPECT_FALSE(has_word(browser, "--force-renderer-accessibility"));
}

INSTANTIATE_TEST_SUITE_P(ScreenReader, ChromiumAccessibilityByStart, ::testing::ValuesIn(kScreenReaderStarts),
                         [](const ::testing::TestParamInfo<ScreenReaderStart>& info) { return info.param.name; });

// A press through AT-SPI is a press in the window: a link to another site goes to the
// desktop's default handler, once.
TEST_F(ChromiumAccessibility, ALinkToAnotherSitePressedThroughTheScreenReaderGoesToTheDesktop) {
  ASSERT_NO_FATAL_FAILURE(turn_screen_reader_on());
  TestServer elsewhere;
  elsewhere.start();
  TestServer server;
  serve_web_app(server, "<h1>Ledenlijst</h1><a href=\"" + elsewhere.origin() +
                            "/clubsite\">Clubsite</a><script>report({ loaded: location.href });</script>");
  auto app = launch_velomir_on(desktop_, "chromium", server);
  ASSERT_TRUE(find_report(server, "loaded", 40s)) << what_happened(*app, server);
  EXPECT_TRUE(desktop_.handled_urls().empty());

  ScreenReaderRun reader = read_and_press(desktop_, "Ledenlijst", "link", "Clubsite");
  ASSERT_EQ(reader.status, 0) << reader.errors << what_happened(*app, server);
  ASSERT_TRUE(eventually([&] { return !desktop_.handled_urls().empty(); }, 20s)) << what_happened(*app, server);
  EXPECT_EQ(desktop_.handled_urls(), std::vector<std::string>{elsewhere.origin() + "/clubsite"});
  EXPECT_EQ(elsewhere.requests().size(), 0u);
}

// WebKitGTK 6.0 on GTK 4.8 puts the window's widgets on the bus but nothing of the page:
// the tree ends at an empty web view, whatever the screen reader asks.
TEST_F(WebKitAccessibility, TheWindowsTreeEndsAtAnEmptyWebView) {
  ASSERT_NO_FATAL_FAILURE(turn_screen_reader_on());
  TestServer server;
  serve_web_app(server, kMembersPage);
  auto app = launch_velomir_on(desktop_, "webkit", server);
  ASSERT_TRUE(find_report(server, "loaded", 40s)) << what_happened(*app, server);

  ScreenReaderRun reader = run_screen_reader(desktop_, {"--children", "GTK", "filler", "WebKitWebView"});
  ASSERT_EQ(reader.status, 0) << reader.errors << what_happened(*app, server);
  EXPECT_EQ(reader.found["children"], "0");
}

}  // namespace
}  // namespace velomir::e2e
