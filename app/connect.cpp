#include "app/connect.hpp"

#include "app/allowed.hpp"
#include "app/server_address.hpp"
#include "app/server_config.hpp"
#include "app/server_origins.hpp"
#include "app/server_probe.hpp"
#include "config/acl/app_permissions.hpp"
#include "shell/acl/capability.hpp"

namespace velomir::app {

Result<void> connect(const shell::AppHandle& app) {
  const std::string base = server_base_address();
  Result<std::string> answer = probe_server_config(probe_address(base));
  if (!answer) return fail("offline");

  Result<ServerOrigins> target = server_origins(base, issuer_from_config(*answer));
  if (!target) return target.error();

  Allowed& allowed = app.state<Allowed>();
  // A poisoned record counts as "not empty": the capability is not registered then.
  bool first_connection =
      allowed.with_origins([](const Allowed::Origins& origins) { return origins.empty(); })
          .value_or(false);
  if (first_connection) {
    Result<void> added =
        app.add_capability(config::server_capability(target->origins.front()));
    if (!added) return added.error();
  }

  // Recorded before the navigation starts, so the guard admits the web app.
  (void)allowed.with_origins([&](Allowed::Origins& origins) {
    origins = target->origins;
    return true;
  });

  std::optional<shell::WebviewWindow> window = app.get_webview_window(kMainWindowLabel);
  if (!window) return fail("no window");
  return window->navigate(target->web_app_address);
}

}  // namespace velomir::app
