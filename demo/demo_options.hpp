// Command-line and environment settings of the demo server.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace velomir::demo {

struct DemoOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: the system picks a free port
  std::string issuer = "https://login.velomir.test";  // empty: /api/config names none
  int config_status = 200;                            // status of /api/config
  bool help = false;
};

inline constexpr const char* kDemoUsage =
    "usage: velomir-demo-server [--host HOST] [--port PORT] [--issuer URL]\n"
    "                           [--config-status CODE]\n"
    "  --host HOST           address to listen on (VELOMIR_DEMO_HOST, default 127.0.0.1)\n"
    "  --port PORT           port, 0 for any free one (VELOMIR_DEMO_PORT, default 0)\n"
    "  --issuer URL          oidc.issuer in /api/config, empty for none\n"
    "                        (VELOMIR_DEMO_ISSUER, default https://login.velomir.test)\n"
    "  --config-status CODE  HTTP status of /api/config (default 200)\n"
    "Prints \"listening on http://HOST:PORT\" once it accepts connections, and one line\n"
    "per request on standard error.\n";

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Environment first, then the arguments (which win). `arguments` excludes the program name.
Result<DemoOptions> parse_demo_options(const std::vector<std::string>& arguments,
                                       const EnvironmentLookup& environment);

}  // namespace velomir::demo
