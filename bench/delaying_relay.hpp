// A TCP relay on 127.0.0.1 in front of a local server that holds every chunk of bytes,
// in each direction, for a fixed delay before passing it on: a network with that round
// trip for a client that only talks to 127.0.0.1.
//
// On loopback the kernel completes a TCP handshake at once, so the first bytes of each
// connection wait one more round trip: the client's first flight then reaches the server
// when it would over a real link, and a new connection costs what it costs there.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>

#include "bench/loopback_listener.hpp"

namespace velomir::bench {

class DelayingRelay {
 public:
  // one_way: the delay of each direction (half the round trip).
  DelayingRelay(int target_port, std::chrono::milliseconds one_way);

  int port() const { return listener_.port(); }
  std::chrono::milliseconds round_trip() const { return 2 * one_way_; }
  // Connections passed on so far.
  std::size_t connections() const { return connections_.load(); }

 private:
  void relay(int client);

  int target_port_;
  std::chrono::milliseconds one_way_;
  std::atomic<std::size_t> connections_{0};
  LoopbackListener listener_;  // last: its sessions end before the members they use
};

}  // namespace velomir::bench
