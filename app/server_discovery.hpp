// Steps of connecting that need no window: probe the server, read its issuer, and work
// out the web-app address and the origins to admit.
#pragma once

#include <chrono>
#include <string_view>

#include "app/server_origins.hpp"
#include "app/server_probe.hpp"
#include "base/result.hpp"

namespace velomir::app {

// GETs base + "/api/config" (through the proxies that `proxies` gives, straight without
// it) and turns the answer into the web-app address and origin list. Errors: the
// probe's ("offline", or kUntrustedCertificateText), or the URL parser's message when
// base + "/app/" is no URL. Blocks for up to `deadline`; call it on a worker thread.
Result<ServerOrigins> discover_server(std::string_view base_address,
                                      std::chrono::milliseconds deadline = kProbeDeadline,
                                      const ProxyLookup& proxies = {});

}  // namespace velomir::app
