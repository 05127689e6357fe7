// The `connect` command: probes the server, admits its origins, grants its pages their
// commands (once per process) and sends the main window to the web app.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/allowed.hpp"
#include "app/connection_attempts.hpp"
#include "app/open_address.hpp"
#include "app/server_origins.hpp"
#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velomir::app {

inline constexpr const char* kMainWindowLabel = "main";

// One connection attempt, start to end: probes the server (through the proxy the web
// view would take), records the connection and sends "main" on. A server that can't be
// reached gives "offline"; one whose certificate isn't trusted gives
// kUntrustedCertificateText instead, since that is no outage. Blocks for up to the
// probe's deadline; call it on a worker thread.
// `resume`: the address whose load failed, where the start page wants the user back;
// followed only when the guard admits it once connected, else the web app opens.
Result<void> connect_now(const shell::AppHandle& app,
                         const std::optional<std::string>& resume = std::nullopt);

// The `connect` command: joins the attempt in flight, if there is one (that attempt's
// `resume` counts, not this call's), else makes one. `answer` gets the result, perhaps
// on another thread.
void connect(const shell::AppHandle& app, const std::optional<std::string>& resume,
             ConnectionAttempts::Answer answer);

// The app's first attempt, started as soon as the window "main" exists, so the web app
// is on its way while the start page still loads; the start page's call joins it.
void start_connecting(const shell::AppHandle& app);

// What recording a connection needs of the running app.
struct ConnectionTarget {
  Allowed& allowed;
  std::function<Result<void>(const shell::acl::Capability&)> add_capability;
  // Asks the window "main" to navigate; nullopt when there is no such window.
  std::function<std::optional<Result<void>>(const url::Url&)> navigate_main;
  // The address from outside that waits for the connection; none when nullptr.
  AddressFromOutside* outside = nullptr;
};

// The steps after the server answered: the server capability on the first connection
// of the process, the new origin list, and the navigation to the web app (or to
// `resume`, when it is a web page of an origin now admitted; or, before both, to the
// address from outside that waited for the connection, when the connection admits it).
Result<void> record_connection(const ServerOrigins& server, const ConnectionTarget& target,
                               const std::optional<url::Url>& resume = std::nullopt);

}  // namespace velomir::app
