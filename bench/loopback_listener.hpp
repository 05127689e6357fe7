// A TCP listener on 127.0.0.1 for the benchmark's own network peers (a relay, a TLS
// front): each connection is handed to a session on a thread of its own; sessions see
// stopping() and end within a poll interval of the listener's end.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace velomir::bench {

class LoopbackListener {
 public:
  // Gets the connected socket, which the listener closes when the session returns.
  using Session = std::function<void(int socket)>;

  explicit LoopbackListener(Session session);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool listening() const { return socket_ >= 0; }
  int port() const { return port_; }
  bool stopping() const { return stopping_.load(); }

 private:
  void accept_loop();

  Session session_;
  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::thread> sessions_;
  std::thread acceptor_;
};

// How soon a session's wait notices that its listener stops.
inline constexpr int kListenerPollMs = 50;

// Socket helpers for the sessions.
bool send_all(int socket, std::string_view bytes);
// A connected socket to 127.0.0.1:port; -1 when it can't connect.
int connect_to_loopback(int port);

}  // namespace velomir::bench
