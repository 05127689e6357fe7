// A TCP listener on 127.0.0.1 for test peers that are no HTTP server: each connection
// is handed to a session of the peer's own on a thread of its own, and what the
// sessions note goes to a log that tests wait on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velomir::test_support {

class TcpListener {
 public:
  using Log = std::vector<std::string>;
  // Gets the connected socket, which the listener closes when the session returns.
  using Session = std::function<void(int socket)>;

  // Listens on `port`, or on a port of its own when it is 0.
  explicit TcpListener(Session session, int port = 0);
  // Stops accepting, waits for the sessions (which see stopping()) and closes them.
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  bool listening() const { return socket_ >= 0; }
  int port() const { return port_; }
  bool stopping() const;

  void note(std::string line);
  Log log() const;
  // Waits until the log satisfies `condition`: false when it didn't within `timeout`.
  bool wait_for(const std::function<bool(const Log&)>& condition, std::chrono::milliseconds timeout) const;
  // How many lines of the log equal `line`.
  std::size_t count(const std::string& line) const;

 private:
  void accept_loop();

  Session session_;
  int socket_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  Log log_;
  std::vector<std::thread> sessions_;
  std::thread acceptor_;
};

// Socket helpers for sessions; every wait ends early when `listener` stops.
namespace tcp {

// Reads up to the end of a request head ("\r\n\r\n") or of the first line when
// `first_line_only`; what was read past it stays in `rest`. Empty when the peer closed
// first.
std::string read_head(int socket, const TcpListener& listener, std::string& rest, bool first_line_only = false);
bool send_all(int socket, std::string_view bytes);
// A connected socket to host:port (an IP address or a name); -1 when it can't connect.
int connect_to(const std::string& host, int port);
// Copies bytes both ways until either side closes.
void pipe_both_ways(int a, int b, const TcpListener& listener);
// Makes the close of `socket` a reset rather than a FIN, so the port goes into no
// TIME_WAIT and a server that follows can listen on it at once.
void reset_on_close(int socket);

}  // namespace tcp

}  // namespace velomir::test_support
