#include "app/test_support/local_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace velomir::test_support {
namespace {

// Binds 127.0.0.1 on a port the system chooses; returns the socket and the port.
int bind_loopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind() on 127.0.0.1 failed");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

LocalHttpServer::LocalHttpServer()
    : server_(std::make_unique<httplib::Server>()), scheme_("http") {}

LocalHttpServer::LocalHttpServer(const std::string& certificate_file,
                                 const std::string& key_file)
    : server_(std::make_unique<httplib::SSLServer>(certificate_file.c_str(), key_file.c_str())),
      scheme_("https") {
  if (!server_->is_valid()) throw std::runtime_error("cannot load test certificate");
}

LocalHttpServer::~LocalHttpServer() {
  if (!thread_.joinable()) return;
  // stop() does nothing until the accept loop runs, so wait for it first.
  while (!server_->is_running() && !finished_) std::this_thread::yield();
  server_->stop();
  thread_.join();
}

void LocalHttpServer::start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a test server on 127.0.0.1");
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    finished_ = true;
  });
}

std::string LocalHttpServer::origin() const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_);
}

SilentPort::SilentPort() {
  socket_ = bind_loopback(port_);
  if (::listen(socket_, 16) != 0) {
    ::close(socket_);
    throw std::runtime_error("listen() failed");
  }
}

SilentPort::~SilentPort() { ::close(socket_); }

int closed_port() {
  int port = -1;
  ::close(bind_loopback(port));
  return port;
}

}  // namespace velomir::test_support
