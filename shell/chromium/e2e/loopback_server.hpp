// A real HTTP server on 127.0.0.1 for Chromium to load pages from, with a log of what it
// was asked; every logged request wakes the test's loop.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}  // namespace httplib

namespace velomir::shell::chromium::e2e {

class LoopbackServer {
 public:
  // `asked` runs on the server's thread after each request is logged.
  explicit LoopbackServer(std::function<void()> asked);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& http() { return *server_; }
  // Listens on a port of its own; false when it could not.
  bool start();
  std::string origin() const;
  std::vector<std::string> paths() const;  // in the order they were asked
  bool was_asked(const std::string& path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::function<void()> asked_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> paths_;
};

}  // namespace velomir::shell::chromium::e2e
