// velomir-demo-server: a small VeloMir server for trying out and testing the app.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "demo/demo_options.hpp"
#include "demo/demo_server.hpp"

int main(int argc, char** argv) {
  using namespace velomir::demo;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  velomir::Result<DemoOptions> options = parse_demo_options(arguments, [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  });
  if (!options) {
    std::cerr << "velomir-demo-server: " << options.error().message << "\n" << kDemoUsage;
    return 2;
  }
  if (options->help) {
    std::cout << kDemoUsage;
    return 0;
  }

  httplib::Server server;
  add_demo_routes(server, *options);
  server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    std::cerr << request_log_line(request, response) + "\n" << std::flush;
  });

  int port = options->port;
  if (port == 0) {
    port = server.bind_to_any_port(options->host);
  } else if (!server.bind_to_port(options->host, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::cerr << "velomir-demo-server: cannot listen on " << options->host << ":"
              << options->port << "\n";
    return 1;
  }
  // Scripts read the port from this line, so it must not wait in a buffer.
  std::cout << listening_line(options->host, port) << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}
