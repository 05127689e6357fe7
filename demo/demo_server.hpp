// The demo VeloMir server's routes: /api/config and the web app under /app/.
#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

#include "demo/demo_options.hpp"

namespace velomir::demo {

// {"oidc":{"issuer":"…"}}, or {} when no issuer is configured.
std::string config_json(const DemoOptions& options);

void add_demo_routes(httplib::Server& server, const DemoOptions& options);

// "listening on http://HOST:PORT", with an IPv6 host in brackets.
std::string listening_line(std::string_view host, int port);

// One line of the request log: method, target, status.
std::string request_log_line(const httplib::Request& request, const httplib::Response& response);

}  // namespace velomir::demo
