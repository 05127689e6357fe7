#include "app/commands/notifications.hpp"

namespace velomir::app::commands {

std::string first_code_points(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A code point starts at every byte that is not a continuation byte (10xxxxxx).
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == limit) return std::string(text.substr(0, i));
      ++count;
    }
  }
  return std::string(text);
}

bool enable_notifications(const shell::AppHandle& app) {
  (void)app.notifications();
  return true;
}

namespace {

// The questions default in different directions when they fail: an unknown focus
// shows the notification, an unknown visibility suppresses it.
bool in_front_of_user(const shell::WebviewWindow& window) {
  Result<bool> focused = window.is_focused();
  if (!focused.ok() || !*focused) return false;
  Result<bool> minimized = window.is_minimized();
  if (minimized.ok() && *minimized) return false;
  Result<bool> visible = window.is_visible();
  return visible.ok() ? *visible : true;
}

}  // namespace

Result<void> notify(const shell::AppHandle& app, const shell::WebviewWindow& window,
                    std::string_view title, std::string_view body) {
  if (in_front_of_user(window)) return {};
  shell::Notification notification{first_code_points(title, kTitleLimit),
                                   first_code_points(body, kBodyLimit)};
  return app.notifications().show(notification);
}

}  // namespace velomir::app::commands
