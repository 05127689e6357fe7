#include "shell/fake/plugins.hpp"

namespace velomir::shell {

namespace fake {

Result<void> RecordingNotifications::show(const Notification& notification) {
  std::lock_guard lock(mutex_);
  if (failure_) return fail(*failure_);
  shown_.push_back(notification);
  return {};
}

std::vector<Notification> RecordingNotifications::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void RecordingNotifications::fail_with(std::string message) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(message);
}

// A refused request is recorded too: the test sees that it was made.
Result<void> RecordingUrlOpener::open_url(const std::string& url) {
  std::lock_guard lock(mutex_);
  requested_.push_back(url);
  if (failure_) return fail(*failure_);
  return {};
}

std::vector<std::string> RecordingUrlOpener::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void RecordingUrlOpener::fail_with(std::string message) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(message);
}

}  // namespace fake

std::unique_ptr<Plugin> notification_plugin() { return std::make_unique<fake::RecordingNotifications>(); }
std::unique_ptr<Plugin> url_opener_plugin() { return std::make_unique<fake::RecordingUrlOpener>(); }

// No image decoder here: windows of this backend carry no icon.
std::optional<Icon> decode_png_icon(std::span<const unsigned char>) { return std::nullopt; }

}  // namespace velomir::shell
