// Spelling in the web app's text fields: checked in the user's languages and in Dutch
// whatever the locale, with the suggestions in the right-click menu. The engine draws
// its marks under misspelled words where no script can see them, so the tests use the
// suggestions as the user does: a right click on the word, then a click on the menu's
// first item, which replaces the word in the field.
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

// One field at the top of the page with a word on each of its 60-pixel lines; every
// change of it is reported.
constexpr const char* kField = R"(<style>
textarea{display:block;box-sizing:border-box;margin:0;padding:0 8px;border:0;width:600px;height:120px;
font:40px/60px sans-serif;resize:none;overflow:hidden}
</style>
<textarea id="field" spellcheck="true">fietz
recieve</textarea>
<script>
const field = document.getElementById('field');
field.addEventListener('input', () => report({ text: field.value }));
report({ ready: true });
</script>)";

class Spelling : public ::testing::Test {
 protected:
  void launch(const Environment& locale) {
    serve_web_app(server, kField);
    Environment env = locale;
    env["VELOMIR_SERVER"] = server.origin();
    app = desktop.launch_velomir(env);
    ASSERT_TRUE(find_report(server, "ready", 60s)) << what_happened(*app, server);
    main_window = desktop.find_app_window(10s).value();
  }

  std::vector<std::string> app_windows() const {
    std::istringstream lines(desktop.xdotool({"search", "--onlyvisible", "--class", "com.fennivox.velomir"}));
    std::vector<std::string> ids;
    for (std::string id; std::getline(lines, id);) {
      if (!id.empty()) ids.push_back(id);
    }
    return ids;
  }

  // A click on the word on line `n` of the field (the menu acts on the focused field),
  // a right click on it, then a click on the menu's first item. The menu is a window of
  // the app's own beside "main", with its first item 23 pixels down (GTK's own menu, the
  // first of its 30-pixel rows).
  void take_first_menu_item_on_line(int n) {
    ASSERT_TRUE(eventually([&] { return app_windows().size() == 1; }, 20s)) << "a menu is open";
    desktop.xdotool({"windowfocus", "--sync", main_window});
    desktop.xdotool({"mousemove", "--window", main_window, "40", std::to_string(30 + 60 * n)});
    desktop.xdotool({"click", "1"});
    desktop.xdotool({"click", "3"});
    std::string menu;
    ASSERT_TRUE(eventually([&] {
      for (const std::string& id : app_windows()) {
        if (id != main_window) menu = id;
      }
      return !menu.empty();
    }, 20s)) << "no menu";
    desktop.xdotool({"mousemove", "--window", menu, "60", "23", "click", "1"});
    ASSERT_TRUE(eventually([&] { return app_windows().size() == 1; }, 20s)) << "the menu stayed";
  }

  Desktop desktop;
  TestServer server;
  std::unique_ptr<Process> app;
  std::string main_window;
};

// Without spell checking the menu has no suggestion and its first item is a dead "Cut".
// In the C locale Dutch is checked all the same: the misspelled Dutch word is corrected
// from the menu.
TEST_F(Spelling, AMisspelledDutchWordIsCorrectedFromTheMenuInAnyLocale) {
  launch({{"LANG", "C.UTF-8"}});
  take_first_menu_item_on_line(0);
  std::optional<nlohmann::json> changed = find_report(server, "text", 20s);
  ASSERT_TRUE(changed) << what_happened(*app, server);
  EXPECT_EQ((*changed)["text"], "fiets\nrecieve");
}

// The user's own languages come first, and a language without a dictionary (German,
// here) takes nothing from the others: the English word gets English suggestions.
TEST_F(Spelling, TheUsersLanguagesAreCheckedBesideDutch) {
  launch({{"LANG", "C.UTF-8"}, {"LANGUAGE", "de_DE:en_US"}});
  take_first_menu_item_on_line(1);
  std::optional<nlohmann::json> changed = find_report(server, "text", 20s);
  ASSERT_TRUE(changed) << what_happened(*app, server);
  EXPECT_EQ((*changed)["text"], "fietz\nreceive");
}

}  // namespace
}  // namespace velomir::e2e
