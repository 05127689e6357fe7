// What the main window shows when its page fails: the start page, told in its address
// what happened, so it can bring the user back. The start page (offline/start.js)
// reads these marks:
//   "#failed=<address>"  a load of that web page failed: the page says the server can't
//                        be reached; its retry reconnects and goes back there
//   "#resume=<address>"  the page's process ended while it showed that page: the start
//                        page reconnects at once and goes back there
//   "#paused=<address>"  it ended too often while it showed that page: the start page
//                        says the page stopped and waits for the user's retry, which
//                        goes back there ("#paused" when it showed no web page)
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace velomir::app {

// Built-in page of the start page, and the marks above.
inline constexpr std::string_view kStartPage = "index.html";
inline constexpr std::string_view kFailedMark = "#failed=";
inline constexpr std::string_view kResumeMark = "#resume=";
inline constexpr std::string_view kPausedMark = "#paused";
inline constexpr std::string_view kPausedAtMark = "#paused=";

class StartPageRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  // `start_page`: the start page's address, as the engine serves it.
  explicit StartPageRecovery(std::string start_page) : start_page_(std::move(start_page)) {}
  // A page that ends its process every time doesn't loop forever: after this many
  // recoveries within a minute the start page waits for the user's retry.
  static constexpr int kMaxRecoveriesPerMinute = 3;

  // The address the window loads instead of the failed page.
  std::string after(const shell::PageFailure& failure, Clock::time_point now = Clock::now());

 private:
  std::string with_mark(std::string_view mark, std::string_view address) const;

  std::string start_page_;
  std::deque<Clock::time_point> recoveries_;
};

}  // namespace velomir::app
