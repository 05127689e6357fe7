#include "app/test_support/tcp_listener.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velomir::test_support {

using namespace std::chrono_literals;

namespace {

constexpr int kPollMs = 50;  // how soon a wait notices that its listener stops

// Waits until `socket` can be read; false when the listener stops first.
bool readable(int socket, const TcpListener& listener) {
  pollfd ready{socket, POLLIN, 0};
  while (!listener.stopping()) {
    int n = poll(&ready, 1, kPollMs);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
  return false;
}

}  // namespace

TcpListener::TcpListener(Session session, int port) : session_(std::move(session)) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Both, so it may follow a test server (cpp-httplib sets SO_REUSEPORT) on its port
  // while that one's last connections linger.
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    return;
  }
  socket_ = fd;
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

TcpListener::~TcpListener() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& session : sessions_) session.join();
  if (socket_ >= 0) ::close(socket_);
}

bool TcpListener::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void TcpListener::accept_loop() {
  while (readable(socket_, *this)) {
    int peer = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    // Only this thread adds sessions, and the destructor reads them after joining it.
    sessions_.emplace_back([this, peer] {
      session_(peer);
      ::close(peer);
    });
  }
}

void TcpListener::note(std::string line) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(line));
  changed_.notify_all();
}

TcpListener::Log TcpListener::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

bool TcpListener::wait_for(const std::function<bool(const Log&)>& condition,
                           std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return condition(log_); });
}

std::size_t TcpListener::count(const std::string& line) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const std::string& noted : log_) n += noted == line;
  return n;
}

namespace tcp {

std::string read_head(int socket, const TcpListener& listener, std::string& rest, bool first_line_only) {
  const char* end_mark = first_line_only ? "\r\n" : "\r\n\r\n";
  std::string bytes;
  char buffer[4096];
  while (readable(socket, listener)) {
    ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (std::size_t end = bytes.find(end_mark); end != std::string::npos) {
      end += std::strlen(end_mark);
      rest = bytes.substr(end);
      return bytes.substr(0, end);
    }
  }
  return {};
}

bool send_all(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int connect_to(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int connected = -1;
  for (addrinfo* at = found; at && connected < 0; at = at->ai_next) {
    int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0) {
      connected = fd;
    } else {
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  return connected;
}

void pipe_both_ways(int a, int b, const TcpListener& listener) {
  pollfd ends[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buffer[16384];
  while (!listener.stopping()) {
    int n = poll(ends, 2, kPollMs);
    if (n < 0 && errno != EINTR) return;
    for (int i = 0; i < 2; ++i) {
      if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
      if (got <= 0 || !send_all(ends[1 - i].fd, std::string_view(buffer, static_cast<std::size_t>(got)))) {
        return;
      }
    }
  }
}

void reset_on_close(int socket) {
  linger hard{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

}  // namespace tcp

}  // namespace velomir::test_support
