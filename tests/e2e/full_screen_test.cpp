// A page in full screen, with a window manager to make the window fill the screen: the
// window says whose full screen it is and how to leave it, over the page for a few
// seconds and again when the pointer comes to the top edge; a frame goes full screen
// only after a press in the frame itself; an app window's host comes back afterwards.
//
// The notice is drawn inside the window, so the test looks for it in the window's
// pixels: a dark field of its own colour, and on it a lighter field that holds whose
// full screen it is (wider for a frame, "Een ingesloten pagina op HOST", than for the
// web app's own "HOST").
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string_view>

#include <httplib.h>

#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/navigation_fixture.hpp"

namespace velomir::e2e {
namespace {

constexpr const char* kNoticeColor = "1c2430";
constexpr const char* kOwnerColor = "2e3b4e";

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

class FullScreen : public Navigation {
 protected:
  void SetUp() override {
    // The notice is the WebKitGTK engine's; Chromium shows one of its own.
    const char* engine = std::getenv("VELOMIR_TEST_ENGINE");
    if (engine && *engine && std::string_view(engine) != "webkit") GTEST_SKIP() << "the engine's own notice";
    ASSERT_FALSE(manager.failure()) << *manager.failure();
  }

  bool full_screen(const std::string& id) const {
    return desktop.window_property(id, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
  }

  std::optional<Box> color_box(const std::string& id, const char* color) const {
    std::istringstream text(run({fixture_binary("x11-color-box"), id, color}, desktop.environment()));
    Box box;
    if (!(text >> box.x >> box.y >> box.width >> box.height)) return std::nullopt;
    return box;
  }

  // The field that says whose full screen it is, once it shows and stays put.
  std::optional<Box> owner_field(const std::string& id) const {
    std::optional<Box> shown;
    eventually([&] {
      std::optional<Box> now = color_box(id, kOwnerColor);
      const bool settled = now && shown && now->width == shown->width && now->x == shown->x;
      shown = now;
      return settled;
    }, 20s);
    return shown;
  }

  void press(const std::string& id, const std::string& keys) {
    desktop.xdotool({"windowfocus", "--sync", id});
    desktop.xdotool({"key", "--clearmodifiers", keys});
  }

  bool reported(const TestServer& site, const std::string& key, const Json& value, std::size_t count = 1) {
    return eventually([&] { return count_reports(site, key, value) >= count; }, 20s);
  }

  WindowManager manager{desktop};
};

// y 0..50: a press in the web app that asks the frame to go full screen; y 50..100: the
// web app's own element goes full screen; y 100..400: the frame of another site.
TEST_F(FullScreen, AFramesFullScreenNeedsItsOwnPressAndNamesTheFrame) {
  other.start();
  serve_page(other, "/frame", R"(<div id="go" style="height:300px;width:600px;background:#fff">go</div>
<script>
const go = () => document.getElementById('go').requestFullscreen().then(
    () => report({ frame: 'full' }), () => report({ frame: 'refused' }));
go();  // as it loads, without any press
addEventListener('message', go);  // right after a press in the web app's own page
document.getElementById('go').addEventListener('click', go);
document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement) report({ frame: 'left' });
});
</script>)");
  serve_web_app(server, R"(<div id="relay" style="height:50px;width:600px">relay</div>
<div id="own" style="height:50px;width:600px;background:#fff">own</div>
<iframe allowfullscreen style="display:block;border:0;width:600px;height:300px" src=")" +
                            other.origin() + R"(/frame"></iframe>
<script>
document.getElementById('relay').addEventListener('click', () => frames[0].postMessage('go', '*'));
document.getElementById('own').addEventListener('click', () => document.getElementById('own')
    .requestFullscreen().then(() => report({ top: 'full' }), () => report({ top: 'refused' })));
document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement) report({ top: 'left' });
});
</script>)" + kAlive);
  launch();

  // Without a press in the frame, the frame doesn't get full screen.
  ASSERT_TRUE(reported(other, "frame", "refused")) << what_happened(*app, other);
  click(100, 25);
  ASSERT_TRUE(reported(other, "frame", "refused", 2)) << "a press in the web app is not the frame's";
  EXPECT_FALSE(full_screen(window));
  EXPECT_FALSE(color_box(window, kNoticeColor));

  // After one, it does, and the window says it is the frame's.
  click(100, 250);
  ASSERT_TRUE(reported(other, "frame", "full")) << what_happened(*app, other);
  ASSERT_TRUE(eventually([&] { return full_screen(window); }, 20s));
  std::optional<Box> frame_owner = owner_field(window);
  ASSERT_TRUE(frame_owner) << "no notice says whose full screen it is";
  std::optional<Box> notice = color_box(window, kNoticeColor);
  ASSERT_TRUE(notice);
  const auto [screen_width, screen_height] = desktop.window_size(window);
  EXPECT_NEAR(notice->x + notice->width / 2, screen_width / 2, 2) << "over the page, at the top middle";
  EXPECT_LT(notice->y, 100);

  // Escape, as the notice says, leaves; the notice goes with full screen.
  press(window, "Escape");
  ASSERT_TRUE(reported(other, "frame", "left"));
  ASSERT_TRUE(eventually([&] { return !full_screen(window); }, 20s));
  EXPECT_TRUE(eventually([&] { return !color_box(window, kNoticeColor); }, 20s));

  // The web app's own full screen fills the screen, and names the web app: its owner's
  // field is narrower than the frame's, which also says it is a frame.
  click(100, 75);
  ASSERT_TRUE(reported(server, "top", "full")) << what_happened(*app, server);
  ASSERT_TRUE(eventually([&] { return full_screen(window); }, 20s));
  std::optional<Box> own_owner = owner_field(window);
  ASSERT_TRUE(own_owner);
  EXPECT_GT(frame_owner->width, own_owner->width + 100)
      << "frame " << frame_owner->width << " px, web app " << own_owner->width << " px";
  const auto [width, height] = desktop.window_size(window);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);

  // After a few seconds the notice goes; the pointer at the top edge brings it back.
  desktop.xdotool({"mousemove", "960", "540"});
  ASSERT_TRUE(eventually([&] { return !color_box(window, kNoticeColor); }, 15s)) << "the notice stays";
  desktop.xdotool({"mousemove", "960", "0"});
  EXPECT_TRUE(eventually([&] { return color_box(window, kNoticeColor).has_value(); }, 10s));
  press(window, "Escape");
  ASSERT_TRUE(reported(server, "top", "left"));
  EXPECT_TRUE(eventually([&] { return !full_screen(window); }, 20s));
}

// A page an app window reached goes full screen: the notice names it, and once it
// leaves, the app window's title bar (its host) is back and the page as high as before.
TEST_F(FullScreen, AnAppWindowsHostComesBackAfterFullScreen) {
  serve_page(server, "/app/popup", R"(<div id="fs" style="height:100px;width:400px;background:#fff">fs</div>
<script>
report({ height: innerHeight, when: 'loaded' });
addEventListener('resize', () => report({ height: innerHeight, when: 'resized' }));
document.getElementById('fs').addEventListener('click', () => document.getElementById('fs')
    .requestFullscreen().then(() => report({ popup: 'full' }), () => report({ popup: 'refused' })));
document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement) report({ popup: 'left' });
});
</script>)");
  serve_web_app(server, R"(<a id="open" style="display:block;height:50px;width:600px" href="#">open</a>
<script>
document.getElementById('open').addEventListener('click', (event) => {
  event.preventDefault();
  window.open('/app/popup', 'popup', 'width=700,height=500');
});
</script>)" + std::string(kAlive));
  launch();
  click(100, 25);
  std::optional<Json> loaded = find_report(server, "when", 20s);
  ASSERT_TRUE(loaded) << what_happened(*app, server);
  const int before = (*loaded)["height"];
  std::optional<std::string> popup = desktop.find_window(".*\u2014 127\\.0\\.0\\.1:" + std::to_string(server.port()), 20s);
  ASSERT_TRUE(popup);

  // Below the title bar, which the window draws itself.
  desktop.xdotool({"mousemove", "--window", *popup, "100", "120", "click", "1"});
  ASSERT_TRUE(reported(server, "popup", "full")) << what_happened(*app, server);
  ASSERT_TRUE(eventually([&] { return full_screen(*popup); }, 20s));
  EXPECT_TRUE(owner_field(*popup)) << "the page in the app window is named";
  press(*popup, "Escape");
  ASSERT_TRUE(reported(server, "popup", "left"));
  ASSERT_TRUE(eventually([&] { return !full_screen(*popup); }, 20s));
  // The page is as high as before: the title bar above it is back.
  EXPECT_TRUE(eventually([&] {
    std::optional<Json> last = find_report(server, "when", 0ms);
    return last && (*last)["height"] == before;
  }, 20s)) << "the page was " << before << " px high; now " << find_report(server, "when", 0ms)->dump();
}

}  // namespace
}  // namespace velomir::e2e
