#include "app/commands/notifications.hpp"

#include "shell/window_presence.hpp"
#include "url/url_utf8.hpp"

namespace velomir::app::commands {

std::string notification_text(std::string_view text, std::size_t limit) {
  return url::without_control_characters(url::first_code_points(text, limit));
}

bool enable_notifications(const shell::AppHandle& app) {
  (void)app.notifications();
  return true;
}

Result<void> notify(const shell::AppHandle& app, const shell::WebviewWindow& window,
                    std::string_view title, std::string_view body) {
  if (shell::in_front_of_user(window)) return {};
  shell::Notification notification{notification_text(title, kTitleLimit),
                                   notification_text(body, kBodyLimit)};
  return app.notifications().show(notification);
}

}  // namespace velomir::app::commands
