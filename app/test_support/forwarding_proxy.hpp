// Test peers that pass connections on, on 127.0.0.1, each logging what it forwards:
// a forward proxy (CONNECT tunnels and absolute-form HTTP requests) and a plain relay
// in front of a server that can't say when it was tried (a TLS server whose handshake
// the client breaks off).
#pragma once

#include <map>
#include <string>

#include "app/test_support/tcp_listener.hpp"

namespace velomir::test_support {

class ForwardingProxy {
 public:
  // Names that only the proxy resolves (so it is the only way to them), to IP addresses;
  // other names go to the system's resolver.
  using Hosts = std::map<std::string, std::string>;
  explicit ForwardingProxy(Hosts hosts = {});

  int port() const { return listener_.port(); }
  std::string address() const;  // "http://127.0.0.1:PORT", for http_proxy and friends
  // One line per request, as it came: "CONNECT host:port", "GET http://host:port/path".
  const TcpListener& log() const { return listener_; }

 private:
  void serve(int client);

  Hosts hosts_;
  TcpListener listener_;  // last: its sessions end before the members they use
};

class CountingRelay {
 public:
  explicit CountingRelay(int target_port);

  int port() const { return listener_.port(); }
  // "connection" for each connection passed on.
  const TcpListener& log() const { return listener_; }
  std::size_t connections() const { return listener_.count("connection"); }

 private:
  int target_port_;
  TcpListener listener_;
};

}  // namespace velomir::test_support
