// The real velomir binary on a virtual display: its one window, the start page's
// failure state and retry, keyboard use, closing, one instance per user, and start-up
// without a display.
#include <gtest/gtest.h>

#include <httplib.h>

#include "tests/e2e/desktop_peers.hpp"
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
  std::this_thread::sleep_for(500ms);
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

TEST(Window, NoDisplayIsAFatalStartUpFailure) {
  Desktop desktop;
  auto app = desktop.launch_velomir({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(app->wait(20s), std::optional<int>(101));
  EXPECT_EQ(app->stderr_text().rfind("error while running VeloMir: ", 0), 0u) << app->stderr_text();
}

}  // namespace
}  // namespace velomir::e2e
