// The right-click menu end to end: the real velomir on a virtual display, the server's
// web app with links and images at the top left of its page, the menu opened with a
// real right click and its items chosen by key. Opening a link or an image in a new
// window follows the new-window rules, the choice being the user's action: an app
// window for the server's own address, the desktop for another site's, once. An item
// that could do nothing is not in the menu; copying copies.
#include <atomic>
#include <memory>

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/e2e/copied_text.hpp"
#include "tests/e2e/page_menu.hpp"
#include "tests/e2e/web_app_fixture.hpp"

namespace velomir::e2e {
namespace {

// "place" puts the step's elements in 400 × 50 blocks down the top left of the page (the
// n-th from y = 50 n); "open" is the page's own window.open, "go" its own navigation
// (reported before it sets off: the navigation may cut the page's requests under way
// short, its outcome's among them).
// Whenever the page loses or gets the focus (a new window shows), it tries a window of
// its own: a page that would ride on the user's choice.
constexpr const char* kPageScript = R"JS(
velomirTest.actions.place = (step) => {
  step.places.forEach((html, n) => {
    const box = document.createElement('div');
    box.innerHTML = html;
    const element = box.firstElementChild;
    element.style = `position:fixed;left:0;top:${50 * n}px;width:400px;height:50px;display:block;background:#ddd`;
    document.body.appendChild(element);
  });
  return true;
};
velomirTest.actions.open = (step) => window.open(step.href) !== null;
velomirTest.actions.go = async (step) => {
  await velomirTest.post({ event: 'going', to: step.href });
  location.href = step.href;
  return true;
};
for (const type of ['blur', 'focus']) {
  window.addEventListener(type, () => {
    velomirTest.post({ event: 'tried', on: type, opened: window.open('/app/other') !== null });
  });
}
)JS";

// A PNG of one pixel.
constexpr const char* kPixelBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
constexpr const char* kControl = "https://example.org/control";

std::string base64_decoded(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  int bits = 0, value = 0;
  for (char c : text) {
    const std::size_t digit = alphabet.find(c);
    if (digit == std::string::npos) break;
    value = (value << 6) | static_cast<int>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((value >> bits) & 0xff));
    }
  }
  return bytes;
}

class ContextMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pictures = pictures_;
    app_ = std::make_unique<ScriptedWebApp>(kPageScript, [pictures](httplib::Server& http) {
      http.Get("/app/other", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"(<!doctype html><html><head><meta charset="utf-8"><title>Ander venster</title></head>
<body><script>
fetch('/outcome', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                    body: JSON.stringify({ event: 'other' }) });
</script></body></html>)",
                             "text/html; charset=utf-8");
      });
      http.Get("/app/picture.png", [pictures](const httplib::Request&, httplib::Response& response) {
        ++*pictures;
        response.set_header("Cache-Control", "no-store");
        response.set_content(base64_decoded(kPixelBase64), "image/png");
      });
    });
    ASSERT_TRUE(app_->launch(desktop_));
    main_ = desktop_.find_app_window(std::chrono::seconds(20)).value_or("");
    ASSERT_FALSE(main_.empty());
  }

  void place(const std::vector<std::string>& places) {
    Json outcome = app_->run({{"action", "place"}, {"places", places}});
    ASSERT_FALSE(outcome.is_null()) << "the page did not answer";
    ASSERT_EQ(outcome["value"], true) << outcome.dump();
  }

  // A page action whose value is reported.
  Json act(Json step) {
    Json outcome = app_->run(std::move(step));
    EXPECT_FALSE(outcome.is_null()) << "the page did not answer";
    return outcome.is_null() ? Json() : outcome["value"];
  }

  // The windows of the app that show a page of the server in their title, as app windows
  // do ("<title> — <host>").
  std::vector<std::string> app_windows() const {
    return desktop_.windows(".*\u2014 127\\.0\\.0\\.1:" + app_port() + ".*");
  }
  std::string app_port() const { return app_->origin().substr(app_->origin().rfind(':') + 1); }

  // A real click at (x, y) of "main", raised first: an app window may cover it.
  void click(int x, int y) {
    desktop_.xdotool({"windowraise", main_});
    desktop_.xdotool({"mousemove", "--window", main_, std::to_string(x), std::to_string(y), "click", "1"});
  }

  std::shared_ptr<std::atomic<int>> pictures_ = std::make_shared<std::atomic<int>>(0);
  Desktop desktop_;
  std::unique_ptr<ScriptedWebApp> app_;
  std::string main_;
};

TEST_F(ContextMenu, OpenLinkInNewWindowFollowsTheNewWindowRulesOncePerChoice) {
  TestServer other;
  other.start();
  const std::string own = app_->origin() + "/app/other";
  const std::string elsewhere = other.origin() + "/elsewhere";
  place({"<a href=\"/app/other\">eigen</a>", "<a href=\"" + elsewhere + "\">elders</a>",
         std::string("<a href=\"") + kControl + "\">controle</a>"});
  // Without a choice or a press, the page opens nothing.
  EXPECT_EQ(act({{"action", "open"}, {"href", "/app/other"}}), false);

  // "Copy Link Location" copies the link's address.
  ASSERT_TRUE(choose_in_page_menu(desktop_, main_, 200, 25, "a"));
  EXPECT_TRUE(eventually([&] { return clipboard_text(desktop_.display()) == own; }, std::chrono::seconds(10)))
      << clipboard_text(desktop_.display()).value_or("(nothing)");

  // "Open Link in New Window" on the server's own link: one app window with the page.
  ASSERT_TRUE(choose_in_page_menu(desktop_, main_, 200, 25, "w"));
  ASSERT_TRUE(app_->wait_for_events("other", 1, std::chrono::seconds(30))) << app_->velomir().stderr_text();
  ASSERT_TRUE(eventually([&] { return !app_windows().empty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(desktop_.windows(".*Ander venster.*").size(), 1u);
  // The choice is used up: the page's own attempts after it open nothing more.
  EXPECT_EQ(act({{"action", "open"}, {"href", "/app/other"}}), false);
  for (const Json& tried : app_->events("tried")) EXPECT_EQ(tried["opened"], false) << tried.dump();
  EXPECT_EQ(app_->events("other").size(), 1u);
  EXPECT_EQ(app_windows().size(), 1u);
  EXPECT_TRUE(desktop_.handled_urls().empty());

  // Another site's link goes to the desktop, once, and is never loaded in the app.
  ASSERT_TRUE(choose_in_page_menu(desktop_, main_, 200, 75, "w"));
  ASSERT_TRUE(eventually([&] { return !desktop_.handled_urls().empty(); }, std::chrono::seconds(20)))
      << app_->velomir().stderr_text();
  app_->post({{"action", "go"}, {"href", elsewhere + "?again"}});
  ASSERT_TRUE(app_->wait_for_events("going", 1, std::chrono::seconds(20)));
  ASSERT_FALSE(app_->run(Json::object()).is_null()) << "the page went away";
  const std::size_t before_control = desktop_.handled_urls().size();
  click(200, 125);
  ASSERT_TRUE(eventually([&] { return desktop_.handled_urls().size() > before_control; }, std::chrono::seconds(20)));
  EXPECT_EQ(desktop_.handled_urls(), (std::vector<std::string>{elsewhere, kControl}));
  EXPECT_TRUE(other.requests().empty());
  EXPECT_EQ(app_windows().size(), 1u);
  EXPECT_EQ(app_->events("other").size(), 1u);
  EXPECT_TRUE(app_->velomir().running());
}

TEST_F(ContextMenu, OpenImageInNewWindowShowsTheServersImageAndIsNotOfferedForOneNoRuleOpens) {
  const std::string data_image = std::string("data:image/png;base64,") + kPixelBase64;
  place({"<img src=\"/app/picture.png\">", "<img src=\"" + data_image + "\">"});
  ASSERT_EQ(pictures_->load(), 1);

  // An image of a data address has nothing to open a window on: "i" finds no item, and
  // the menu stays for "Copy Image Address", which copies it. Had "i" chosen an item,
  // the menu would have closed and "a" gone to the page.
  std::optional<PageMenu> menu = PageMenu::open(desktop_, main_, 200, 75);
  ASSERT_TRUE(menu) << "no menu";
  menu->press("i");
  ASSERT_TRUE(menu->choose("a"));
  EXPECT_TRUE(eventually([&] { return clipboard_text(desktop_.display()) == data_image; }, std::chrono::seconds(10)))
      << clipboard_text(desktop_.display()).value_or("(nothing)");
  EXPECT_TRUE(app_windows().empty());

  // The server's image opens in an app window of its own.
  ASSERT_TRUE(choose_in_page_menu(desktop_, main_, 200, 25, "i"));
  EXPECT_TRUE(eventually([&] { return pictures_->load() == 2 && app_windows().size() == 1; }, std::chrono::seconds(30)))
      << pictures_->load() << " requests of the image, " << app_windows().size() << " app windows; "
      << app_->velomir().stderr_text();
  EXPECT_EQ(act({{"action", "open"}, {"href", "/app/picture.png"}}), false);
  EXPECT_EQ(pictures_->load(), 2);
  EXPECT_TRUE(desktop_.handled_urls().empty());
  EXPECT_TRUE(app_->velomir().running());
}

}  // namespace
}  // namespace velomir::e2e
