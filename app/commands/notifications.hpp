// Desktop notifications for the web app.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velomir::app::commands {

inline constexpr std::size_t kTitleLimit = 80;  // code points
inline constexpr std::size_t kBodyLimit = 160;  // code points

// What a notification shows of a page's text: cut to `limit` code points first, then
// stripped of control characters, so the cut counts what the page sent.
std::string notification_text(std::string_view text, std::size_t limit);

// Always true: showing notifications needs no permission from the user here.
bool enable_notifications(const shell::AppHandle& app);

// Shows a notification unless the window is in front of the user (focused, not
// minimized and visible). Runs on the UI thread.
Result<void> notify(const shell::AppHandle& app, const shell::WebviewWindow& window,
                    std::string_view title, std::string_view body);

}  // namespace velomir::app::commands
