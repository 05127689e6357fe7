// A server on 127.0.0.1 that can't be reached in the way that counts: it reads each
// request's first line, logs it ("GET /api/config") and resets the connection
// unanswered, so the test knows when it was tried. It gives its port back when it goes,
// for the real server that follows.
#pragma once

#include "app/test_support/tcp_listener.hpp"

namespace velomir::test_support {

class RefusingServer {
 public:
  explicit RefusingServer(int port = 0);

  bool listening() const { return listener_.listening(); }
  int port() const { return listener_.port(); }
  const TcpListener& log() const { return listener_; }
  std::size_t count(const std::string& method_and_path) const { return listener_.count(method_and_path); }

 private:
  TcpListener listener_;
};

}  // namespace velomir::test_support
