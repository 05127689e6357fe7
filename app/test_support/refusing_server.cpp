#include "app/test_support/refusing_server.hpp"

namespace velomir::test_support {

RefusingServer::RefusingServer(int port)
    : listener_(
          [this](int client) {
            std::string rest;
            const std::string line = tcp::read_head(client, listener_, rest, true);
            tcp::reset_on_close(client);
            // "GET /path HTTP/1.1": the method and the path are what tests look for.
            const std::size_t end = line.rfind(' ');
            if (!line.empty()) listener_.note(end == std::string::npos ? line : line.substr(0, end));
          },
          port) {}

}  // namespace velomir::test_support
