// The two plug-ins on Linux: desktop notifications over D-Bus (with the page script
// that gives pages the standard Notification interface) and the URL opener.
#include "shell/app_core.hpp"
#include "shell/gtk/desktop/notification_service.hpp"
#include "shell/gtk/desktop/url_opener.hpp"
#include "shell/page_scripts.hpp"

namespace velomir::shell {

namespace {

class NotificationPlugin final : public Plugin, public NotificationService {
 public:
  std::string_view name() const override { return "notification"; }
  Result<void> initialize(const AppHandle& app) override {
    const Config& config = app.context().config;
    // A click on a notification brings the app's window to the front, with the token
    // of that click when the daemon gives one.
    std::weak_ptr<detail::AppCore> core = app.core();
    service_ = std::make_unique<gtk::NotificationService>(
        config.identifier, config.product_name, [core](const std::string& activation_token) {
          if (auto running = core.lock()) running->bring_to_front(activation_token);
        });
    return {};
  }
  std::string page_script() const override { return notification_page_script(); }
  Result<void> show(const Notification& notification) override {
    return service_->show(notification.title, notification.body);
  }

 private:
  std::unique_ptr<gtk::NotificationService> service_;
};

class UrlOpenerPlugin final : public Plugin, public UrlOpener {
 public:
  std::string_view name() const override { return "opener"; }
  Result<void> initialize(const AppHandle&) override { return {}; }
  Result<void> open_url(const std::string& url) override { return opener_.open_url(url); }

 private:
  gtk::UrlOpener opener_;
};

}  // namespace

std::unique_ptr<Plugin> notification_plugin() { return std::make_unique<NotificationPlugin>(); }
std::unique_ptr<Plugin> url_opener_plugin() { return std::make_unique<UrlOpenerPlugin>(); }

}  // namespace velomir::shell
