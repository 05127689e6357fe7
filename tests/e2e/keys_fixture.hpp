// A web app for keyboard tests: its pages report to the test server what reaches them
// (keys, loads, width, print() calls, find-bar selections), and velomir shows it on a
// virtual display where xdotool presses real keys.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/harness.hpp"

namespace velomir::e2e {

// The script every page of the web app runs. Each report is numbered in the order the
// page made it. Pages report every time they are shown (with a per-tab load count, so a
// reload is told apart from a first load), every change of their width in CSS pixels
// (which is how zoom shows from inside a page), print() calls, F9 and Escape, and the
// selections the find bar makes. "n" takes the first page to the second, so there is
// history to go back in. "k" toggles the page keeping keys for itself (its own find,
// print, reload, zoom, full screen, Escape … and even Ctrl+W and Ctrl+Q), as a web editor
// with its own shortcuts would; each key it keeps is reported as "own". "z" reports the
// page's width as "zoom".
extern const char kKeysPageScript[];

// `title` in a page long enough to scroll, with three matches of "doelpunt", the keys
// script, and `extra` (markup and scripts of a test's own) at the end of its body.
std::string keys_page(const std::string& title, const std::string& extra = "");

class KeysFixture : public ::testing::Test {
 protected:
  // Serves the web app (/app/ and /app/second.html) and shows it in velomir.
  void SetUp() override;
  void TearDown() override;

  // What a test adds to the pages' body, to the server's pages, and to velomir's
  // environment.
  virtual std::string page_extra() const { return ""; }
  virtual void add_pages() {}
  virtual Environment app_environment() const { return {}; }

  // Starts velomir and waits until /app/ is shown and takes the window's keys.
  void launch();
  // Closes the window; velomir ends with status 0.
  void stop();
  // Stops velomir and launches it again.
  void restart();

  std::vector<nlohmann::json> reports(const std::string& kind, std::size_t from = 0) const;
  std::optional<nlohmann::json> last(const std::string& kind, const std::string& page) const;
  std::size_t report_count() const { return server_.reports().size(); }
  std::string all_reports() const;

  // Keys go to whichever window has the focus: give it to ours first.
  void press(const std::string& keys);
  // Presses F9 until `page` reports it: the window's keys then go to that page.
  bool window_reaches(const std::string& page);
  // Presses `keys` and waits for the page's report of kind `kind` that follows.
  std::optional<nlohmann::json> press_and_wait(const std::string& keys, const std::string& kind);
  // One wheel click (4 up, 5 down) over the page, with `modifier` held if not empty.
  void wheel(const std::string& modifier, const std::string& button);

  // A checksum of what the window shows right now, once two looks in a row agree.
  std::string window_picture() const;

  int width() const;
  bool width_becomes(const std::function<bool(int)>& wanted) const;

  Desktop desktop_;
  TestServer server_;
  std::unique_ptr<Process> app_;
  std::string window_;
};

}  // namespace velomir::e2e
