#include "app/connect.hpp"

#include "app/server_address.hpp"
#include "app/server_discovery.hpp"
#include "config/acl/app_permissions.hpp"
#include "shell/acl/capability.hpp"

namespace velomir::app {

Result<void> record_connection(const ServerOrigins& server, const ConnectionTarget& target) {
  // A poisoned record counts as "not empty": the capability is not registered then.
  bool first_connection =
      target.allowed.with_origins([](const Allowed::Origins& origins) { return origins.empty(); })
          .value_or(false);
  if (first_connection) {
    Result<void> added = target.add_capability(config::server_capability(server.web_app_address.origin()));
    if (!added) return added.error();
  }

  // Recorded before the navigation starts, so the guard admits the web app. A poisoned
  // record stays as it is.
  (void)target.allowed.with_origins([&](Allowed::Origins& origins) {
    origins = server.origins;
    return true;
  });

  std::optional<Result<void>> navigated = target.navigate_main(server.web_app_address);
  if (!navigated) return fail("no window");
  return *navigated;
}

Result<void> connect(const shell::AppHandle& app) {
  Result<ServerOrigins> server = discover_server(server_base_address());
  if (!server) return server.error();
  ConnectionTarget target{
      app.state<Allowed>(),
      [&app](const shell::acl::Capability& capability) { return app.add_capability(capability); },
      [&app](const url::Url& address) -> std::optional<Result<void>> {
        std::optional<shell::WebviewWindow> window = app.get_webview_window(kMainWindowLabel);
        if (!window) return std::nullopt;
        return window->navigate(address);
      }};
  return record_connection(*server, target);
}

}  // namespace velomir::app
