// The `connect` command: probes the server, admits its origins, grants its pages their
// commands (once per process) and sends the main window to the web app.
#pragma once

#include <functional>
#include <optional>

#include "app/allowed.hpp"
#include "app/server_origins.hpp"
#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velomir::app {

inline constexpr const char* kMainWindowLabel = "main";

Result<void> connect(const shell::AppHandle& app);

// What recording a connection needs of the running app.
struct ConnectionTarget {
  Allowed& allowed;
  std::function<Result<void>(const shell::acl::Capability&)> add_capability;
  // Asks the window "main" to navigate; nullopt when there is no such window.
  std::function<std::optional<Result<void>>(const url::Url&)> navigate_main;
};

// The steps after the server answered: the server capability on the first connection
// of the process, the new origin list, and the navigation to the web app.
Result<void> record_connection(const ServerOrigins& server, const ConnectionTarget& target);

}  // namespace velomir::app
