// The plug-ins of the in-memory backend: they record what they are asked and succeed,
// unless a test told them to fail. Called from the UI thread and from workers alike.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace velomir::shell::fake {

class RecordingNotifications final : public Plugin, public NotificationService {
 public:
  std::string_view name() const override { return "notification"; }
  Result<void> initialize(const AppHandle&) override { return {}; }
  Result<void> show(const Notification& notification) override;

  // The notifications it showed; a refused one is not among them.
  std::vector<Notification> shown() const;
  void fail_with(std::string message);

 private:
  mutable std::mutex mutex_;
  std::vector<Notification> shown_;
  std::optional<std::string> failure_;
};

class RecordingUrlOpener final : public Plugin, public UrlOpener {
 public:
  std::string_view name() const override { return "opener"; }
  Result<void> initialize(const AppHandle&) override { return {}; }
  Result<void> open_url(const std::string& url) override;

  // Every URL it was asked to open, also those it refused.
  std::vector<std::string> requested() const;
  void fail_with(std::string message);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> requested_;
  std::optional<std::string> failure_;
};

}  // namespace velomir::shell::fake
