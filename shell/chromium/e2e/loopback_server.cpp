/*
 * Runs an httplib server on a thread of its own and keeps the path of each request it gets. The
 * pre-routing handler logs the path under the mutex, calls asked_ and leaves the answer to the
 * routes; paths() and was_asked() read the log under the same mutex from the test's thread.
 * start() has to succeed before origin() is of use, since the port is known only then.
 */
#include "shell/chromium/e2e/loopback_server.hpp"

#include <httplib.h>

#include <algorithm>

namespace velomir::shell::chromium::e2e {

LoopbackServer::LoopbackServer(std::function<void()> asked)
    : server_(std::make_unique<httplib::Server>()), asked_(std::move(asked)) {
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    {
      // Held for the logging alone and released before asked_ runs, so a test woken by it finds
      // the path there and the mutex free.
      std::lock_guard lock(mutex_);
      paths_.push_back(request.path);
    }
    asked_();
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

LoopbackServer::~LoopbackServer() {
  // stop() makes listen_after_bind() return, without which the join would never end. The thread is
  // not joinable if start() was not called or failed.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

bool LoopbackServer::start() {
  // Bound on the caller's thread, so the port is settled before start() returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return true;
}

std::string LoopbackServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LoopbackServer::paths() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

bool LoopbackServer::was_asked(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
}

}  // namespace velomir::shell::chromium::e2e
