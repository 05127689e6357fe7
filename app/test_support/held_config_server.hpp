// A VeloMir server on 127.0.0.1 whose configuration answers wait until the test lets
// them go, so a test can act while the app's first connection is on its way.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "app/test_support/local_http_server.hpp"

namespace velomir::test_support {

class HeldConfigServer {
 public:
  HeldConfigServer(int status, std::string body) {
    server_.routes().Get("/api/config", [this, status, body](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      ++requests_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
      response.status = status;
      response.set_content(body, "application/json");
    });
    server_.start();
  }
  ~HeldConfigServer() { release(); }

  std::string origin() const { return server_.origin(); }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  void wait_for_requests(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return requests_ >= n; });
  }
  int requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int requests_ = 0;
  bool released_ = false;
  LocalHttpServer server_;  // last: its thread stops before the members it uses go
};

}  // namespace velomir::test_support
