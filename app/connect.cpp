#include "app/connect.hpp"

#include "app/navigation_guard.hpp"
#include "app/server_address.hpp"
#include "app/server_discovery.hpp"
#include "config/acl/app_permissions.hpp"
#include "shell/acl/capability.hpp"

namespace velomir::app {

namespace {

// The failed page the start page wants to return to, when it belongs to the connection
// just made: a web page (not a data, about or built-in address) that the guard admits.
bool may_resume(const url::Url& address, Allowed& allowed) {
  return is_admitted_web_address(address, allowed);
}

}  // namespace

Result<void> record_connection(const ServerOrigins& server, const ConnectionTarget& target,
                               const std::optional<url::Url>& resume) {
  // Whether this is the process's first connection and the new origin list are decided
  // and written under one lock, so two calls can't both take themselves for the first.
  // A poisoned record counts as "not empty" and stays as it is: no capability then.
  bool first_connection =
      target.allowed
          .with_origins([&](Allowed::Origins& origins) {
            bool first = origins.empty();
            origins = server.origins;  // before the navigation, so the guard admits it
            return first;
          })
          .value_or(false);
  if (first_connection) {
    // The registry is called with the record unlocked. When it refuses, the list goes
    // back to empty (unless another call has written its own since), so nothing of this
    // call stays and the next one tries again.
    Result<void> added =
        target.add_capability(config::server_capability(server.web_app_address.origin()));
    if (!added) {
      (void)target.allowed.with_origins([&](Allowed::Origins& origins) {
        if (origins == server.origins) origins.clear();
        return true;
      });
      return added.error();
    }
  }

  auto navigate = [&](const std::optional<url::Url>& from_outside) -> Result<void> {
    const url::Url* destination = &server.web_app_address;
    if (resume && may_resume(*resume, target.allowed)) destination = &*resume;
    if (from_outside) {
      if (may_open_from_outside(*from_outside, target.allowed)) {
        destination = &*from_outside;
      } else {
        (void)refuse_address(from_outside->href(), kNotOfTheWebApp);
      }
    }
    std::optional<Result<void>> navigated = target.navigate_main(*destination);
    if (!navigated) return fail("no window");
    return *navigated;
  };
  return target.outside ? target.outside->connected(navigate) : navigate(std::nullopt);
}

Result<void> connect_now(const shell::AppHandle& app, const std::optional<std::string>& resume) {
  // The probe takes the way out that the web view would take: through the proxies the
  // shell's lookup names, asked for each address on this worker thread.
  Result<ServerOrigins> server = discover_server(server_base_address(), kProbeDeadline, shell::proxies_for);
  if (!server) return server.error();
  ConnectionTarget target{
      app.state<Allowed>(),
      [&app](const shell::acl::Capability& capability) { return app.add_capability(capability); },
      [&app](const url::Url& address) -> std::optional<Result<void>> {
        std::optional<shell::WebviewWindow> window = app.get_webview_window(kMainWindowLabel);
        if (!window) return std::nullopt;
        return window->navigate(address);
      },
      &app.state<AddressFromOutside>()};
  std::optional<url::Url> resume_address;
  if (resume) {
    if (Result<url::Url> parsed = url::parse(*resume)) resume_address = *parsed;
  }
  return record_connection(*server, target, resume_address);
}

void connect(const shell::AppHandle& app, const std::optional<std::string>& resume,
             ConnectionAttempts::Answer answer) {
  app.state<ConnectionAttempts>().join_or_run([&] { return connect_now(app, resume); },
                                              std::move(answer));
}

void start_connecting(const shell::AppHandle& app) {
  app.spawn([app] { app.state<ConnectionAttempts>().start([&] { return connect_now(app); }); });
}

}  // namespace velomir::app
