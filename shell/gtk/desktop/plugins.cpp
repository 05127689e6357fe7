// The two plug-ins of the GTK backend: desktop notifications (with the script that
// gives pages the standard Notification interface) and the URL opener.
#include "shell/app_core.hpp"
#include "shell/gtk/desktop/notification_service.hpp"
#include "shell/gtk/desktop/url_opener.hpp"

namespace velomir::shell {

namespace {

// Pages keep the standard Notification interface, which reports permission "granted"
// and shows nothing: native notifications go through `notify`, whose rules (the window
// not in front, the cut) a page can't get around this way.
constexpr const char* kNotificationPageScript = R"JS((() => {
  class Notification extends EventTarget {
    constructor(title, options = {}) {
      super();
      this.title = String(title);
      this.body = options.body === undefined ? '' : String(options.body);
      this.icon = options.icon;
    }
    static get permission() { return 'granted'; }
    static requestPermission(callback) {
      const answer = Promise.resolve('granted');
      if (typeof callback === 'function') answer.then(callback);
      return answer;
    }
    close() {}
  }
  Object.defineProperty(window, 'Notification', { value: Notification, writable: true, configurable: true });
})();)JS";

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
  std::string page_script() const override { return kNotificationPageScript; }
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
