// The right-click menu of a velomir window, driven as a user drives it: a right click at
// a place of the window, then an item by its mnemonic key (the engine's items are
// labelled in the C locale here: "Open Link in New _Window" is "w"). While it shows, the
// menu is a window of the app's own beside the others.
#pragma once

#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/harness.hpp"

namespace velomir::e2e {

// The app's windows the display shows right now, its menu among them while it shows.
std::set<std::string> shown_app_windows(const Desktop& desktop);

class PageMenu {
 public:
  // Right-clicks at (x, y) of `window` (raised and focused first) and waits until the
  // menu shows; nullopt when it didn't.
  static std::optional<PageMenu> open(const Desktop& desktop, const std::string& window, int x, int y);

  bool shows() const;
  // Presses `keys` (xdotool's names) in the menu.
  void press(const std::string& keys) const;
  // Presses `keys` and waits until the menu has closed: the key chose its item.
  ::testing::AssertionResult choose(const std::string& keys) const;

 private:
  PageMenu(const Desktop& desktop, std::string id) : desktop_(&desktop), id_(std::move(id)) {}

  const Desktop* desktop_;
  std::string id_;
};

// Opens the menu at (x, y) of `window` and chooses the item of `keys`; fails when the
// menu didn't show, or stayed.
::testing::AssertionResult choose_in_page_menu(const Desktop& desktop, const std::string& window, int x, int y,
                                               const std::string& keys);

}  // namespace velomir::e2e
