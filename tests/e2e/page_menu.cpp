#include "tests/e2e/page_menu.hpp"

#include <sstream>

namespace velomir::e2e {

std::set<std::string> shown_app_windows(const Desktop& desktop) {
  std::istringstream ids(desktop.xdotool({"search", "--onlyvisible", "--class", "com.fennivox.velomir"}));
  std::set<std::string> shown;
  for (std::string id; std::getline(ids, id);) {
    if (!id.empty()) shown.insert(id);
  }
  return shown;
}

std::optional<PageMenu> PageMenu::open(const Desktop& desktop, const std::string& window, int x, int y) {
  const std::set<std::string> before = shown_app_windows(desktop);
  // This display has no window manager: another window of the app may cover this one.
  desktop.xdotool({"windowraise", window});
  desktop.xdotool({"windowfocus", "--sync", window});
  desktop.xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
  std::string menu;
  auto shown = [&] {
    for (const std::string& id : shown_app_windows(desktop)) {
      if (!before.count(id)) menu = id;
    }
    return !menu.empty();
  };
  // Until the page has heard that the menu before closed, it takes no right click for a
  // new one: a click that found no menu after a while is tried again.
  eventually([&] {
    desktop.xdotool({"click", "3"});
    return eventually(shown, std::chrono::seconds(3));
  }, std::chrono::seconds(20), std::chrono::milliseconds(0));
  if (menu.empty()) return std::nullopt;
  return PageMenu(desktop, menu);
}

bool PageMenu::shows() const { return shown_app_windows(*desktop_).count(id_) > 0; }

void PageMenu::press(const std::string& keys) const { desktop_->xdotool({"key", keys}); }

::testing::AssertionResult PageMenu::choose(const std::string& keys) const {
  press(keys);
  if (eventually([&] { return !shows(); }, std::chrono::seconds(20))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the menu stayed after \"" << keys << "\"";
}

::testing::AssertionResult choose_in_page_menu(const Desktop& desktop, const std::string& window, int x, int y,
                                               const std::string& keys) {
  std::optional<PageMenu> menu = PageMenu::open(desktop, window, x, y);
  if (!menu) return ::testing::AssertionFailure() << "no menu";
  return menu->choose(keys);
}

}  // namespace velomir::e2e
