// How the app ends and how it refuses to start twice: a stop signal ends it as closing
// its window does, and a lock file that isn't the user's own keeps a second start out.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/engine_processes.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> socket_folders(const Desktop& desktop) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(desktop.home() + "/runtime")) {
    if (entry.path().filename().string().rfind("velomir-", 0) == 0) found.push_back(entry.path());
  }
  return found;
}

// Logging out sends SIGHUP or SIGTERM, `kill` SIGTERM, Ctrl+C in a terminal SIGINT:
// each ends the app as closing its window does.
TEST(Stop, AStopSignalEndsTheAppAsClosingTheWindowDoes) {
  const std::pair<const char*, int> signals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const auto& [name, signal] : signals) {
    SCOPED_TRACE(name);
    Desktop desktop;
    WindowManager manager(desktop);
    ASSERT_FALSE(manager.failure()) << *manager.failure();
    TestServer server;
    // The page says when its view has the new size: by then the window has it too,
    // which the X server's geometry alone doesn't promise.
    serve_web_app(server, "<script>report({ loaded: location.href });"
                          "addEventListener('resize', () => report({ width: innerWidth }));</script>");
    const std::string state = desktop.home() + "/state/com.fennivox.velomir/window-main.state";
    auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()},
                                       {"XDG_STATE_HOME", desktop.home() + "/state"}});
    ASSERT_TRUE(find_report(server, "loaded", 60s)) << app->stderr_text();
    std::optional<std::string> window = desktop.find_app_window(10s);
    ASSERT_TRUE(window);
    desktop.xdotool({"windowsize", "--sync", *window, "900", "700"});
    ASSERT_TRUE(eventually([&] { return desktop.window_size(*window) == std::make_pair(900, 700); }, 10s));
    ASSERT_TRUE(eventually([&] {
      for (const auto& text : server.reports()) {
        nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
        if (report.is_object() && report.contains("width") && report["width"].get<int>() <= 900) return true;
      }
      return false;
    }, 20s));
    ASSERT_FALSE(web_processes_of(app->pid()).empty());
    ASSERT_EQ(socket_folders(desktop).size(), 1u);

    kill(app->pid(), signal);
    EXPECT_EQ(app->wait(20s), std::optional<int>(0)) << app->stderr_text();
    EXPECT_NE(read_text(state).find("width=900\nheight=700\n"), std::string::npos) << read_text(state);
    EXPECT_EQ(socket_folders(desktop), std::vector<std::string>{});
    // The engine's processes end once the app has: they are left with nothing to serve.
    EXPECT_TRUE(eventually([&] { return web_processes_of(app->pid()).empty(); }, 20s));
  }
}

// Without a session bus the lock file is all that keeps a second instance out of the
// profile. Something planted at its path while the first runs (a link, a folder,
// another user's file) is not the user's lock: the second start can't tell whether an
// instance runs, assumes one does, says so, and ends without a window.
TEST(Stop, ALockFileThatIsNotOursKeepsASecondStartOut) {
  Desktop desktop;
  TestServer server;
  serve_web_app(server, "<script>report({ loaded: location.href })</script>");
  const Environment no_bus{{"VELOMIR_SERVER", server.origin()},
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + desktop.home() + "/no-bus"}};
  auto first = desktop.launch_velomir(no_bus);
  ASSERT_TRUE(find_report(server, "loaded", 60s)) << first->stderr_text();
  ASSERT_TRUE(desktop.find_app_window(10s));

  const std::string lock = desktop.home() + "/runtime/com.fennivox.velomir.lock";
  const std::string target = desktop.home() + "/target";
  struct Planted {
    const char* name;
    std::function<void()> plant;
  };
  std::vector<Planted> cases = {
      {"a link to nothing yet", [&] { fs::create_symlink(target, lock); }},
      {"a link to a file of the user's", [&] {
         std::ofstream(target) << "kept";
         fs::create_symlink(target, lock);
       }},
      {"a folder", [&] { fs::create_directory(lock); }},
  };
  if (geteuid() == 0) {
    cases.push_back({"another user's file", [&] {
                       std::ofstream(lock) << "";
                       ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
                     }});
  }
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(lock);
    fs::remove_all(target);
    c.plant();
    auto second = desktop.launch_velomir(no_bus);
    EXPECT_EQ(second->wait(20s), std::optional<int>(0)) << second->stderr_text();
    EXPECT_NE(second->stderr_text().find(lock), std::string::npos) << second->stderr_text();
    EXPECT_EQ(desktop.app_windows().size(), 1u);
    // Nothing was made or changed through the link.
    EXPECT_TRUE(fs::is_symlink(lock) || !fs::exists(target) || read_text(target) == "kept");
    if (fs::is_symlink(lock) && std::string(c.name) == "a link to nothing yet") {
      EXPECT_FALSE(fs::exists(target));
    }
  }
  EXPECT_TRUE(first->running());
  EXPECT_EQ(server.count("/app/"), 1u);
}

}  // namespace
}  // namespace velomir::e2e
