#include "app/open_address.hpp"

#include <cstdio>
#include <utility>

#include "app/connect.hpp"
#include "app/connection_attempts.hpp"
#include "app/navigation_guard.hpp"
#include "url/url_kinds.hpp"

namespace velomir::app {

namespace {

// An address may be anything a program passes; the line shows enough of it to
// recognise, and never breaks.
constexpr std::size_t kShownAddressBytes = 300;

std::string printable(const std::string& text) {
  std::string shown;
  for (unsigned char c : text.substr(0, kShownAddressBytes)) {
    if (c < 0x20 || c == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (text.size() > kShownAddressBytes) shown += "...";
  return shown;
}

bool is_web_address(const url::Url& address) {
  return url::is_http_or_https(address);
}

Result<void> open_in_main(const shell::AppHandle& app, const url::Url& address) {
  std::optional<shell::WebviewWindow> main = app.get_webview_window(kMainWindowLabel);
  if (!main) return refuse_address(address.href(), "the window is closed");
  return main->navigate(address);
}

// An attempt made for an address that waits: none when the attempt in flight (or one
// that ended meanwhile) has taken it, since a second attempt would send the window
// from the address to the web app's start.
void connect_for_waiting_address(const shell::AppHandle& app) {
  app.spawn([app] {
    app.state<ConnectionAttempts>().run_unless_running([&]() -> Result<void> {
      if (!app.state<AddressFromOutside>().waiting()) return {};
      return connect_now(app);
    });
  });
}

}  // namespace

std::optional<Result<void>> AddressFromOutside::open_or_keep(const url::Url& address, const Open& open) {
  std::lock_guard lock(mutex_);
  if (connected_) return open(address);
  waiting_ = address;
  return std::nullopt;
}

Result<void> AddressFromOutside::connected(
    const std::function<Result<void>(const std::optional<url::Url>&)>& navigate) {
  std::lock_guard lock(mutex_);
  connected_ = true;
  return navigate(std::exchange(waiting_, std::nullopt));
}

bool AddressFromOutside::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.has_value();
}

bool may_open_from_outside(const url::Url& address, Allowed& allowed) {
  return is_admitted_web_address(address, allowed);
}

Error refuse_address(const std::string& address, const std::string& reason) {
  std::string line = "not opened: \"" + printable(address) + "\": " + reason;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  return fail(std::move(line));
}

Result<void> open_address(const shell::AppHandle& app, const std::string& address) {
  Result<url::Url> parsed = url::parse(address);
  if (!parsed) return refuse_address(address, "not an address");
  // Files, built-in pages, the script bridge, data and the like are never the web app's
  // pages, whatever the connection admits.
  if (!is_web_address(*parsed)) return refuse_address(address, "not a web address");
  std::optional<Result<void>> opened =
      app.state<AddressFromOutside>().open_or_keep(*parsed, [&](const url::Url& target) -> Result<void> {
        if (!may_open_from_outside(target, app.state<Allowed>())) {
          return refuse_address(address, kNotOfTheWebApp);
        }
        return open_in_main(app, target);
      });
  if (opened) return *opened;
  connect_for_waiting_address(app);
  return {};
}

}  // namespace velomir::app
