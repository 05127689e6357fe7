// The real velomir binary on a virtual display: its one window, the start page's
// failure state and retry, keyboard use, closing, one instance per user, and start-up
// without a display.
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/engine_scope.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::e2e {
namespace {

// A server whose configuration endpoint fails, so the start page ends up unreachable.
void serve_failing_config(TestServer& server) {
  server.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
  });
  server.start();
}

TEST(Window, OneWindowOnTheStartPageUntilClosed) {
  Desktop desktop;
  TestServer server;
  serve_failing_config(server);
  // Arguments of any kind change nothing.
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}},
                                    {"--help", "http://example.org/", "-x"});

  std::optional<std::string> window = desktop.find_window("VeloMir", 20s);
  ASSERT_TRUE(window) << app->stderr_text();
  EXPECT_EQ(desktop.windows("VeloMir").size(), 1u);
  EXPECT_EQ(desktop.window_size(*window), std::make_pair(1180, 820));
  std::string hints = desktop.window_property(*window, "WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("program specified minimum size: 360 by 560"), std::string::npos) << hints;
  EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints;
  // The app's own icon, built into the binary, is the window's default icon.
  std::string icon;
  EXPECT_TRUE(eventually([&] {
    icon = desktop.window_property(*window, "_NET_WM_ICON");
    return icon.find("Icon (32 x 32)") != std::string::npos;
  }, 10s)) << icon.substr(0, 200);

  // The start page asks to connect as soon as it loads...
  ASSERT_TRUE(eventually([&] { return server.count("/api/config") >= 1; }, 20s));
  // ...fails, and leaves keyboard focus on its retry button: Enter tries again.
  ASSERT_TRUE(eventually([&] {
    desktop.xdotool({"windowfocus", "--sync", *window});
    desktop.xdotool({"key", "--clearmodifiers", "Return"});
    return server.count("/api/config") >= 2;
  }, 20s, 1s));

  desktop.close_window(*window);
  EXPECT_EQ(app->wait(10s), std::optional<int>(0)) << app->stderr_text();
}

// Keyboard-only use of the failure state: Tab and Shift+Tab keep cycling inside the
// page (the retry button is its only stop), so focus never ends up outside the web
// view, and Enter on the button tries again.
TEST(Window, TabCyclesInsideThePageAndEnterRetries) {
  Desktop desktop;
  TestServer server;
  serve_failing_config(server);
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
  std::optional<std::string> window = desktop.find_window("VeloMir", 20s);
  ASSERT_TRUE(window) << app->stderr_text();
  ASSERT_TRUE(eventually([&] { return server.count("/api/config") >= 1; }, 20s));

  // The failure state comes a moment after the probe's answer; until then the keys
  // reach no button. Had focus left the web view, no later round would bring it back.
  ASSERT_TRUE(eventually([&] {
    desktop.xdotool({"windowfocus", "--sync", *window});
    desktop.xdotool({"key", "--clearmodifiers", "--delay", "100", "Tab", "Tab", "Tab", "shift+Tab",
                     "Return"});
    return server.count("/api/config") >= 2;
  }, 30s, 2s)) << app->stderr_text();

  desktop.close_window(*window);
  EXPECT_EQ(app->wait(10s), std::optional<int>(0)) << app->stderr_text();
}

// One instance per user: a second launch brings the running window to the front and
// ends at once, with status 0; the first process goes on with its one window.
TEST(Window, ASecondLaunchPresentsTheRunningWindowAndEnds) {
  Desktop desktop;
  WindowManager manager(desktop);
  ASSERT_FALSE(manager.failure()) << *manager.failure();
  TestServer server;
  serve_failing_config(server);
  auto first = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
  std::optional<std::string> window = desktop.find_window("VeloMir", 20s);
  ASSERT_TRUE(window) << first->stderr_text();
  // Another application takes the front.
  PlainWindow other(desktop, "Other");
  ASSERT_FALSE(other.id().empty());
  desktop.xdotool({"windowactivate", "--sync", other.id()});
  auto active = [&] { return std::stoul(desktop.xdotool({"getactivewindow"})); };
  ASSERT_TRUE(eventually([&] { return active() == std::stoul(other.id()); }, 10s));

  auto second = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
  EXPECT_EQ(second->wait(20s), std::optional<int>(0)) << second->stderr_text();
  EXPECT_TRUE(eventually([&] { return active() == std::stoul(*window); }, 10s));
  EXPECT_EQ(desktop.windows("VeloMir").size(), 1u);
  EXPECT_TRUE(first->running());

  desktop.close_window(*window);
  EXPECT_EQ(first->wait(10s), std::optional<int>(0)) << first->stderr_text();
}

// Without a session bus the instances can't talk; the second still keeps out of the
// profile and ends with status 0.
TEST(Window, WithoutASessionBusASecondLaunchStillEnds) {
  Desktop desktop;
  TestServer server;
  serve_failing_config(server);
  const Environment no_bus{{"VELOMIR_SERVER", server.origin()},
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + desktop.home() + "/no-bus"}};
  auto first = desktop.launch_velomir(no_bus);
  std::optional<std::string> window = desktop.find_window("VeloMir", 20s);
  ASSERT_TRUE(window) << first->stderr_text();

  auto second = desktop.launch_velomir(no_bus);
  EXPECT_EQ(second->wait(20s), std::optional<int>(0)) << second->stderr_text();
  EXPECT_EQ(desktop.windows("VeloMir").size(), 1u);
  EXPECT_TRUE(first->running());

  // Once the first has ended, the next launch runs the app again.
  desktop.close_window(*window);
  EXPECT_EQ(first->wait(10s), std::optional<int>(0)) << first->stderr_text();
  auto third = desktop.launch_velomir(no_bus);
  std::optional<std::string> again = desktop.find_window("VeloMir", 20s);
  ASSERT_TRUE(again) << third->stderr_text();
  desktop.close_window(*again);
  EXPECT_EQ(third->wait(10s), std::optional<int>(0)) << third->stderr_text();
}

// The window opens as it was left: size and maximized state are kept in a state file
// under $XDG_STATE_HOME; a damaged or hostile file gives the defaults.
class RememberedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(manager_.failure()) << *manager_.failure();
    serve_failing_config(server_);
  }

  std::string state_file() const {
    return desktop_.home() + "/state/com.fennivox.velomir/window-main.state";
  }

  // Starts velomir and returns its window; the window is mapped at its first size.
  std::string start() {
    app_ = desktop_.launch_velomir({{"VELOMIR_SERVER", server_.origin()},
                                    {"XDG_STATE_HOME", desktop_.home() + "/state"}});
    std::optional<std::string> window = desktop_.find_window("VeloMir", 20s);
    EXPECT_TRUE(window) << app_->stderr_text();
    return window.value_or("");
  }

  void close(const std::string& window) {
    desktop_.close_window(window);
    EXPECT_EQ(app_->wait(10s), std::optional<int>(0)) << app_->stderr_text();
  }

  bool maximized(const std::string& window) const {
    return desktop_.window_property(window, "_NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED_HORZ") !=
           std::string::npos;
  }

  Desktop desktop_;
  WindowManager manager_{desktop_};
  TestServer server_;
  std::unique_ptr<Process> app_;
};

TEST_F(RememberedWindow, SizeAndMaximizedSurviveARestart) {
  std::string window = start();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(eventually([&] { return desktop_.window_size(window) == std::make_pair(1180, 820); }, 10s));
  desktop_.xdotool({"windowsize", "--sync", window, "900", "700"});
  ASSERT_TRUE(eventually([&] { return desktop_.window_size(window) == std::make_pair(900, 700); }, 10s));
  // The X server has the new size at once; the app takes it at its next frame, and marks
  // its whole new area opaque then. A close before that frame keeps the size it had.
  ASSERT_TRUE(eventually([&] {
    return desktop_.window_property(window, "_NET_WM_OPAQUE_REGION").find("= 0, 0, 900, 700") != std::string::npos;
  }, 10s)) << desktop_.window_property(window, "_NET_WM_OPAQUE_REGION");
  close(window);

  window = start();
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(desktop_.window_size(window), std::make_pair(900, 700));
  EXPECT_FALSE(maximized(window));
  run({fixture_binary("x11-maximize-window"), window}, desktop_.environment());
  ASSERT_TRUE(eventually([&] { return maximized(window); }, 10s));
  close(window);

  window = start();
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(eventually([&] { return maximized(window); }, 10s));
  close(window);
  // The size under the maximized one is still the one the user gave it.
  std::ifstream saved(state_file());
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("width=900\nheight=700\n"), std::string::npos) << text;
}

TEST_F(RememberedWindow, DamagedStateFilesGiveTheDefaults) {
  const std::string cases[] = {
      "",
      "width=900\nhei",
      "width=99999999999999999999\nheight=700\n",
      "width=-900\nheight=-700\n",
      "Dit is geen vensterstand.\n",
      std::string("width=900\0height=700\n", 21),
  };
  std::filesystem::create_directories(desktop_.home() + "/state/com.fennivox.velomir");
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    std::ofstream(state_file(), std::ios::binary | std::ios::trunc) << text;
    std::string window = start();
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(desktop_.window_size(window), std::make_pair(1180, 820));
    EXPECT_FALSE(maximized(window));
    close(window);
  }
}

// The colour of a window near its top left corner (away from the page's text and
// ball), as "#RRGGBB"; empty when it can't be read.
std::string corner_colour(const Desktop& desktop, const std::string& window) {
  std::string out = run({"import", "-window", window, "-crop", "1x1+10+10",
                         "-depth", "8", "txt:-"},
                        desktop.environment());
  auto hash = out.find('#', out.find('\n'));
  return hash == std::string::npos ? "" : out.substr(hash, 7);
}

// From the moment the window maps it shows the start page's green: first the colour
// the window and the web view paint before the page, then the page's own stripes.
// Never the theme's grey or the engine's white in between.
TEST(Window, NoFlashOfAnotherColourAtStart) {
  for (const char* theme : {"Adwaita", "Adwaita:dark"}) {
    SCOPED_TRACE(theme);
    Desktop desktop;
    TestServer server;
    serve_failing_config(server);
    auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}, {"GTK_THEME", theme}});
    std::optional<std::string> window = desktop.find_window("VeloMir", 20s);
    ASSERT_TRUE(window) << app->stderr_text();
    std::vector<std::string> seen;
    // Until the page has asked to connect, which it does once it has loaded; the
    // corner is on the page's first (dark) stripe, the colour painted before the page.
    ASSERT_TRUE(eventually([&] {
      std::string colour = corner_colour(desktop, *window);
      if (!colour.empty() && (seen.empty() || seen.back() != colour)) seen.push_back(colour);
      return server.count("/api/config") >= 1 && colour != "" && colour != "#000000";
    }, 20s, 10ms));
    // Before its first frame an X window shows black; Chromium's own window may show its
    // white or grey before the first page's frame. From the first green on, only green.
    bool green_seen = false;
    for (const std::string& colour : seen) {
      if (colour == "#0A5A3C") green_seen = true;
      const bool before_the_page =
          !green_seen && (colour == "#000000" ||
                          (test_engine() == TestEngine::chromium && (colour == "#FFFFFF" || colour == "#353535")));
      EXPECT_TRUE(colour == "#0A5A3C" || before_the_page) << colour << " in " << ::testing::PrintToString(seen);
    }
    desktop.close_window(*window);
    EXPECT_EQ(app->wait(10s), std::optional<int>(0)) << app->stderr_text();
  }
}

TEST(Window, NoDisplayIsAFatalStartUpFailure) {
  Desktop desktop;
  auto app = desktop.launch_velomir({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(app->wait(20s), std::optional<int>(101));
  EXPECT_EQ(app->stderr_text().rfind("error while running VeloMir: ", 0), 0u) << app->stderr_text();
}

// The shell chooses the renderer by setting the environment, which threads started by
// GLib's bus connection and the HTTP client read: it does so while the process still
// has one thread.
TEST(Window, TheEnvironmentIsChosenBeforeAnyThreadStarts) {
  if (std::filesystem::exists("/dev/dri")) {
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri")) {
      if (entry.path().filename().string().rfind("renderD", 0) == 0) GTEST_SKIP() << "with a GPU nothing is set";
    }
  }
  Desktop desktop;
  TestServer server;
  serve_failing_config(server);
  const std::string log = desktop.home() + "/setenv.log";
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()},
                                     {"LD_PRELOAD", fixture_binary("setenv_probe.so")},
                                     {"VELOMIR_TEST_SETENV_LOG", log}});
  std::optional<std::string> window = desktop.find_window("VeloMir", 20s);
  ASSERT_TRUE(window) << app->stderr_text();
  desktop.close_window(*window);
  EXPECT_EQ(app->wait(10s), std::optional<int>(0)) << app->stderr_text();

  // The engine's libraries start a thread or so while they load, before main; those
  // never read the environment. No other may exist yet.
  std::ifstream lines(log);
  std::string name;
  int threads = 0;
  std::optional<int> at_main;
  bool renderer_chosen = false;
  while (lines >> name >> threads) {
    if (name == "main") at_main = threads;
    if (name != "GSK_RENDERER") continue;
    renderer_chosen = true;
    ASSERT_TRUE(at_main);
    EXPECT_EQ(threads, *at_main) << "the renderer was chosen with other threads running";
  }
  EXPECT_TRUE(renderer_chosen) << "no GPU here: the renderer is chosen";
}

}  // namespace
}  // namespace velomir::e2e
