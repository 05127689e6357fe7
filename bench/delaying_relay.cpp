#include "bench/delaying_relay.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <string>

namespace velomir::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes read from one side, due at the other side at `due`; no bytes: the sender's end.
struct Chunk {
  Clock::time_point due;
  std::optional<std::string> bytes;
};

// One direction of a connection: what was read from `from`, waiting to go to `to`.
struct Direction {
  int from = -1;
  int to = -1;
  std::deque<Chunk> waiting;
  Clock::time_point last_due{};
  bool read_ended = false;   // `from` said it sends no more
  bool write_ended = false;  // and that end has been passed on
  std::chrono::milliseconds first_extra{0};  // added to the first chunk only
};

constexpr int kIdlePollMs = kListenerPollMs;

int milliseconds_until(Clock::time_point when) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count() + 1;
  return static_cast<int>(std::clamp<long long>(left, 0, kIdlePollMs));
}

// Reads what `direction.from` has now; false when the connection broke.
bool read_into(Direction& direction, Clock::time_point due) {
  char buffer[65536];
  ssize_t n = ::recv(direction.from, buffer, sizeof buffer, 0);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  due += direction.first_extra;
  direction.first_extra = std::chrono::milliseconds(0);
  // Never before what was read earlier: a chunk doesn't overtake the one before it.
  direction.last_due = std::max(due, direction.last_due);
  if (n == 0) {
    direction.read_ended = true;
    direction.waiting.push_back({direction.last_due, std::nullopt});
  } else {
    direction.waiting.push_back({direction.last_due, std::string(buffer, static_cast<std::size_t>(n))});
  }
  return true;
}

// Passes on every chunk that is due; false when the connection broke.
bool deliver_due(Direction& direction) {
  const Clock::time_point now = Clock::now();
  while (!direction.waiting.empty() && direction.waiting.front().due <= now) {
    Chunk chunk = std::move(direction.waiting.front());
    direction.waiting.pop_front();
    if (!chunk.bytes) {
      ::shutdown(direction.to, SHUT_WR);
      direction.write_ended = true;
      continue;
    }
    if (!send_all(direction.to, *chunk.bytes)) return false;
  }
  return true;
}

}  // namespace

DelayingRelay::DelayingRelay(int target_port, std::chrono::milliseconds one_way)
    : target_port_(target_port), one_way_(one_way), listener_([this](int client) { relay(client); }) {}

void DelayingRelay::relay(int client) {
  const int server = connect_to_loopback(target_port_);
  if (server < 0) return;
  ++connections_;
  Direction up;
  up.from = client;
  up.to = server;
  Direction down;
  down.from = server;
  down.to = client;
  // The round trip of the handshake the kernel skipped, before the first flight.
  up.first_extra = round_trip();
  bool broken = false;
  while (!broken && !listener_.stopping() && !(up.write_ended && down.write_ended)) {
    std::optional<Clock::time_point> next_due;
    for (const Direction* direction : {&up, &down}) {
      if (direction->waiting.empty()) continue;
      Clock::time_point due = direction->waiting.front().due;
      if (!next_due || due < *next_due) next_due = due;
    }
    pollfd ends[2] = {{up.from, static_cast<short>(up.read_ended ? 0 : POLLIN), 0},
                      {down.from, static_cast<short>(down.read_ended ? 0 : POLLIN), 0}};
    int n = ::poll(ends, 2, next_due ? milliseconds_until(*next_due) : kIdlePollMs);
    if (n < 0 && errno != EINTR) break;
    const Clock::time_point due = Clock::now() + one_way_;
    for (int i = 0; i < 2 && n > 0; ++i) {
      Direction& direction = i == 0 ? up : down;
      if (!direction.read_ended && (ends[i].revents & (POLLIN | POLLHUP | POLLERR))) broken = broken || !read_into(direction, due);
    }
    broken = broken || !deliver_due(up) || !deliver_due(down);
  }
  ::close(server);
}

}  // namespace velomir::bench
