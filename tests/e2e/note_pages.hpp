// A web app with something to lose: each page holds a note field and asks before it is
// left while the note holds text (beforeunload), as web editors do, and can open a new
// window (a link with target "_blank") and a popup (window.open with window features).
// Every page reports to the server what happens in it, named by the page's name (its
// title, "main" for /app/): {"page", "loaded"} (once it is on the screen, so a click
// reaches it), {"page", "typed"}, {"page", "asked"} (its beforeunload ran),
// {"page", "reload"} (a storm's), {"page", "shown"} (an eager page's count of its loads).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::e2e {

// Where a note page has its parts, in pixels from its window's top left: each part is
// tall enough that an app window's own title bar above the page (some 55 pixels) doesn't
// move a click to another part.
inline constexpr int kNewWindowLinkY = 130;
inline constexpr int kPopupButtonY = 330;
inline constexpr int kNoteY = 500;

// What "main" does beyond a note page's own.
enum class MainPage {
  kNote,
  kStorm,  // once its note holds text, it reloads itself over and over, asking each time
  kEager,  // it asks whatever its note holds, and reloads itself until shown five times
};

class NotePages : public ::testing::Test {
 protected:
  using Main = MainPage;
  // Serves the web app and launches velomir on it; /app/ is "main".
  void launch(Main main = Main::kNote);

  // Reports with member `key`, of page `page` (every page's when empty).
  std::vector<nlohmann::json> reports(const std::string& key, const std::string& page = "") const;
  // Waits for a report of `page` with `key` equal to `value`.
  bool reported(const std::string& page, const std::string& key, const nlohmann::json& value) const;

  // The window of a page the web app opened, by its name (its title holds it), waiting
  // for it; and every open window of that name, at once.
  std::optional<std::string> window_of(const std::string& name) const;
  std::vector<std::string> windows_of(const std::string& name) const;
  // Clicks at (x, y) of `window`'s page, the keyboard given to it first.
  void click(const std::string& window, int x, int y);
  // Types into the note of `window`, whose page is `page`, and waits for its report.
  // `click_first`: the note is clicked first; otherwise it still has the keyboard.
  ::testing::AssertionResult type_into(const std::string& window, const std::string& page,
                                       const std::string& text, bool click_first = true);
  void press(const std::string& window, const std::string& keys);

  // The open "Deze pagina verlaten?" questions.
  std::vector<std::string> questions() const;
  std::optional<std::string> wait_for_question() const;
  // Answers the one open question by keys: "Escape" stays, "alt+v" leaves.
  ::testing::AssertionResult answer(const std::string& keys);
  // The window a window is kept above (WM_TRANSIENT_FOR), as a decimal id; empty for none.
  std::string transient_for(const std::string& window) const;

  std::string all_reports() const;

  Desktop desktop_;
  TestServer server_;
  std::unique_ptr<Process> app_;
  std::string main_;
};

}  // namespace velomir::e2e
