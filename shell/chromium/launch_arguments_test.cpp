/*
 * Pins the command line chromium_arguments builds, switch by switch and in order. Each row of
 * kCases changes a fresh copy of app_settings(), and the CommandLine test compares the result with
 * a whole expected vector, or looks for a fragment in the error's text. The expected vectors are
 * put together from head(), kQuiet and the case's own switches with joined(). Two further tests
 * run the unchanged settings with and without root and count single switches, so a doubled one
 * fails as well.
 */
#include "shell/chromium/launch_arguments.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "shell/chromium/blank_page.hpp"

namespace velomir::shell::chromium {
namespace {

// Settings that chromium_arguments accepts as they are, so an error in a case comes from that
// case's own change. Size and position keep their defaults: 1180 by 820, and no --window-position.
LaunchSettings app_settings() {
  LaunchSettings settings;
  settings.profile_dir = "/home/ada/.local/share/com.fennivox.velomir/chromium";
  settings.window_class = "VeloMir";
  settings.background = "#1b2b3c";
  settings.title = "VeloMir";
  return settings;
}

// value() is taken unchecked, so this needs a background and title that blank_page_url accepts.
// The error cases have no expected function and so don't come here.
std::string start_page(const LaunchSettings& settings) {
  return "--app=" + blank_page_url(settings.background, settings.title).value();
}

// The order counts, since the vectors are compared element by element: these stand after the
// window's switches and before the root and extra ones.
const std::vector<std::string> kQuiet{"--no-first-run",
                                      "--no-default-browser-check",
                                      "--disable-sync",
                                      "--disable-extensions",
                                      "--disable-component-extensions-with-background-pages",
                                      "--disable-default-apps",
                                      "--disable-background-networking",
                                      "--disable-component-update"};

// Takes `head` by value, so calls can be nested without changing kQuiet or another shared list.
std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// An empty `expected` is what marks an error case. Such a row gives its own `error` fragment,
// because the default "" is found in every message.
struct ArgumentsCase {
  const char* name;
  std::function<void(LaunchSettings&)> change;
  bool as_root;
  // The whole command line after the program for these settings, or empty for an error.
  std::function<std::vector<std::string>(const LaunchSettings&)> expected;
  const char* error = "";  // a part of the error's text
};

// `size` is written out rather than taken from `s`, so a case that changes width or height passes
// its own text, as "900,700" does for 900 by 700.
std::vector<std::string> head(const LaunchSettings& s, const std::string& size = "1180,820") {
  return {"--remote-debugging-pipe", "--user-data-dir=" + s.profile_dir, start_page(s), "--class=" + s.window_class,
          "--window-size=" + size};
}

const ArgumentsCase kCases[] = {
    {"AppWindowForAUser", [](LaunchSettings&) {}, false,
     [](const LaunchSettings& s) { return joined(head(s), kQuiet); }},
    {"RootAddsNoSandboxAndNoBarAboutItLast", [](LaunchSettings&) {}, true,
     [](const LaunchSettings& s) { return joined(joined(head(s), kQuiet), {"--no-sandbox", "--test-type"}); }},
    {"SizeAndPosition",
     [](LaunchSettings& s) {
       s.width = 900;
       s.height = 700;
       s.position = WindowPosition{40, -20};
     },
     false,
     [](const LaunchSettings& s) {
       // The position comes straight after the size, before kQuiet, and the negative y keeps its
       // sign: {40, -20} gives "40,-20".
       return joined(joined(head(s, "900,700"), {"--window-position=40,-20"}), kQuiet);
     }},
    {"ExtraSwitchesComeLast",
     [](LaunchSettings& s) { s.extra_switches = {"--password-store=basic", "--lang=nl"}; }, true,
     [](const LaunchSettings& s) {
       // Run as root so that the order of both groups is fixed: the extra switches follow even
       // --no-sandbox and --test-type.
       return joined(joined(head(s), kQuiet), {"--no-sandbox", "--test-type", "--password-store=basic", "--lang=nl"});
     }},
    {"OtherWindowClass", [](LaunchSettings& s) { s.window_class = "com.fennivox.velomir"; }, false,
     [](const LaunchSettings& s) { return joined(head(s), kQuiet); }},
    {"RelativeProfile", [](LaunchSettings& s) { s.profile_dir = "chromium"; }, false, nullptr, "absolute"},
    {"NoProfile", [](LaunchSettings& s) { s.profile_dir.clear(); }, false, nullptr, "absolute"},
    {"NoWindowClass", [](LaunchSettings& s) { s.window_class.clear(); }, false, nullptr, "class"},
    {"EmptyWindow", [](LaunchSettings& s) { s.width = 0; }, false, nullptr, "size"},
    {"NegativeWindow", [](LaunchSettings& s) { s.height = -5; }, false, nullptr, "size"},
    {"ColourThatIsNot", [](LaunchSettings& s) { s.background = "white"; }, false, nullptr, "background"},
    {"BareAddressWouldOpenATab", [](LaunchSettings& s) { s.extra_switches = {"https://example.com/"}; }, false,
     nullptr, "not a switch"},
    {"DebuggingPort", [](LaunchSettings& s) { s.extra_switches = {"--remote-debugging-port=9222"}; }, false,
     nullptr, "port"},
    {"DebuggingAddress", [](LaunchSettings& s) { s.extra_switches = {"--remote-debugging-address=0.0.0.0"}; },
     false, nullptr, "port"},
};

class LaunchArgumentsTest : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(LaunchArgumentsTest, CommandLine) {
  const ArgumentsCase& c = GetParam();
  LaunchSettings settings = app_settings();
  c.change(settings);
  auto arguments = chromium_arguments(settings, c.as_root);
  if (!c.expected) {
    // ASSERT ends the test here if a command line came back after all, before error() is read from
    // a result without one.
    ASSERT_FALSE(arguments.ok());
    EXPECT_NE(arguments.error().message.find(c.error), std::string::npos) << arguments.error().message;
    return;
  }
  ASSERT_TRUE(arguments.ok()) << arguments.error().message;
  // `expected` gets the changed settings, so a case like OtherWindowClass needs no list of its
  // own: head() picks up the new class.
  EXPECT_EQ(arguments.value(), c.expected(settings));
}

// The case names become part of the test names, so GoogleTest needs them unique and free of spaces
// and dashes.
INSTANTIATE_TEST_SUITE_P(Settings, LaunchArgumentsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ArgumentsCase>& info) { return info.param.name; });

TEST(LaunchArgumentsTest, NoSandboxOnlyAsRoot) {
  for (bool as_root : {false, true}) {
    auto arguments = chromium_arguments(app_settings(), as_root);
    ASSERT_TRUE(arguments.ok());
    const auto count = std::count(arguments->begin(), arguments->end(), "--no-sandbox");
    EXPECT_EQ(count, as_root ? 1 : 0) << "as root: " << as_root;
    EXPECT_EQ(std::count(arguments->begin(), arguments->end(), "--test-type"), count) << "as root: " << as_root;
  }
}

TEST(LaunchArgumentsTest, NeverATcpDebuggingPort) {
  for (bool as_root : {false, true}) {
    auto arguments = chromium_arguments(app_settings(), as_root);
    ASSERT_TRUE(arguments.ok());
    for (const std::string& argument : arguments.value()) {
      // Searches the whole argument, so the switch is found with any value after it.
      EXPECT_EQ(argument.find("--remote-debugging-port"), std::string::npos);
    }
    EXPECT_EQ(std::count(arguments->begin(), arguments->end(), "--remote-debugging-pipe"), 1);
  }
}

}  // namespace
}  // namespace velomir::shell::chromium
