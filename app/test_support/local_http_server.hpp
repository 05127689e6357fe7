// A real HTTP or HTTPS server on 127.0.0.1 for tests, on a port the system picks.
#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace velomir::test_support {

class LocalHttpServer {
 public:
  LocalHttpServer();  // plain HTTP
  LocalHttpServer(const std::string& certificate_file, const std::string& key_file);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Register handlers here before start().
  httplib::Server& routes() { return *server_; }

  // Binds a free port and serves on a thread of its own until destruction.
  void start();
  int port() const { return port_; }
  std::string origin() const;  // "http://127.0.0.1:PORT" or "https://…"

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  int port_ = -1;
};

// A TCP port on 127.0.0.1 that accepts connections (the kernel completes the handshake)
// but never reads or answers: the peer waits until its own deadline.
class SilentPort {
 public:
  SilentPort();
  ~SilentPort();
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  int port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = -1;
};

// A port on 127.0.0.1 that was free a moment ago and has no listener: connecting to it
// is refused.
int closed_port();

}  // namespace velomir::test_support
