/*
 * Carries DevTools commands and events over two pipe ends. Sending queues the framed bytes and
 * files the reply under a fresh id; reading cuts the input into messages and passes them to the
 * waiting reply or to the subscribers. When a session detaches or the pipe ends, the replies still
 * pending are failed instead. Replies and handlers run inside these calls and may destroy the
 * connection, so code that goes on afterwards first checks its own copy of the shared alive flag.
 */
#include "shell/chromium/devtools_connection.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace velomir::shell::chromium {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// A write to a pipe whose reader has gone raises SIGPIPE, which ends the process unless
// it is handled; the app's signal dispositions are not this client's to change, so the
// signal is held back on this thread for the write and consumed if the write raised it.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE that was pending before the write isn't this call's to consume.
  const bool already_pending = sigismember(&pending, SIGPIPE) == 1;
  const ssize_t written = ::write(fd, data, size);
  // Saved because the signal calls below may change errno, which the caller reads.
  const int write_error = errno;
  if (written < 0 && write_error == EPIPE && !already_pending) {
    // A zero timeout takes the pending signal without waiting for one.
    const timespec no_wait{};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = write_error;
  return written;
}

}  // namespace

DevToolsConnection::DevToolsConnection(UniqueFd to_browser, UniqueFd from_browser)
    : to_browser_(std::move(to_browser)), from_browser_(std::move(from_browser)) {}

// Calls still on the stack hold a copy of the pointer and see the change once the members are
// gone. Pending replies are not called.
DevToolsConnection::~DevToolsConnection() { *alive_ = false; }

void DevToolsConnection::send(std::string method, nlohmann::json params, Reply reply) {
  send(SessionId::browser(), std::move(method), std::move(params), std::move(reply));
}

void DevToolsConnection::send(const SessionId& session, std::string method, nlohmann::json params, Reply reply) {
  if (!open_) {
    // The reply runs before send returns. The reason is set before open_ can be seen as false from
    // a reply.
    reply(fail(method + ": " + closed_because_->message));
    return;
  }
  const std::int64_t id = next_id_++;
  outgoing_ += frame_message(command_text(Command{id, method, std::move(params), session}));
  // Filed before writing: if the write fails, shut_down finds this reply among the pending ones
  // and fails it too.
  pending_.emplace(id, Pending{std::move(method), session, std::move(reply)});
  write_ready();
}

Subscription DevToolsConnection::subscribe(std::string method, EventHandler handler) {
  return subscriptions_.add(SessionId::browser(), std::move(method), std::move(handler));
}

Subscription DevToolsConnection::subscribe(const SessionId& session, std::string method, EventHandler handler) {
  return subscriptions_.add(session, std::move(method), std::move(handler));
}

void DevToolsConnection::on_closed(ClosedHandler handler) {
  if (open_) {
    closed_handler_ = std::move(handler);
  } else {
    handler(*closed_because_);
  }
}

void DevToolsConnection::close() { shut_down(fail("the DevTools pipe was closed by VeloMir")); }

void DevToolsConnection::read_ready() {
  const std::shared_ptr<bool> alive = alive_;
  std::vector<char> buffer(kReadChunk);
  // Reads until the pipe is empty (EAGAIN), so the read end has to be non-blocking.
  while (open_) {
    const ssize_t count = ::read(from_browser_.get(), buffer.data(), buffer.size());
    if (count == 0) {
      shut_down(fail("Chromium closed the DevTools pipe"));
      return;
    }
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      shut_down(fail(std::string("reading from Chromium failed: ") + std::strerror(errno)));
      return;
    }
    auto messages = frames_.add(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    if (!messages) {
      shut_down(messages.error());
      return;
    }
    for (const std::string& text : messages.value()) {
      handle(text);
      // The flag is tested first, since open_ is a member and may be gone.
      if (!*alive || !open_) return;
    }
  }
}

void DevToolsConnection::write_ready() {
  while (open_ && written_ < outgoing_.size()) {
    const ssize_t count =
        write_without_sigpipe(to_browser_.get(), outgoing_.data() + written_, outgoing_.size() - written_);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      shut_down(fail(errno == EPIPE ? std::string("Chromium closed the DevTools pipe")
                                    : std::string("writing to Chromium failed: ") + std::strerror(errno)));
      return;
    }
    // A pipe may take just part of the bytes: with 100000 queued and 65536 taken, the next write
    // starts at 65536. On EAGAIN the rest stays queued for the next call.
    written_ += static_cast<std::size_t>(count);
  }
  outgoing_.clear();
  written_ = 0;
}

void DevToolsConnection::handle(std::string_view text) {
  auto message = parse_incoming(text);
  // A message that can't be read may have been an answer someone waits for: the pipe
  // can't be trusted to keep "exactly once" any more.
  if (!message) {
    shut_down(message.error());
    return;
  }
  if (auto* answered = std::get_if<CommandAnswer>(&message.value())) {
    answer(std::move(*answered));
    return;
  }
  const ProtocolEvent& event = std::get<ProtocolEvent>(message.value());
  if (event.method == "Target.detachedFromTarget") {
    auto detached = event.params.find("sessionId");
    if (detached != event.params.end() && detached->is_string()) {
      const std::shared_ptr<bool> alive = alive_;
      // Pending replies fail before the subscribers hear of the detach.
      fail_session(SessionId(detached->get<std::string>()));
      if (!*alive) return;
    }
  }
  subscriptions_.dispatch(event);
}

void DevToolsConnection::answer(CommandAnswer answer) {
  auto found = pending_.find(answer.id);
  if (found == pending_.end()) return;  // its session detached first: answered already
  Pending pending = std::move(found->second);
  // Out of the map before the reply runs, as the reply may send again or destroy the connection.
  pending_.erase(found);
  if (!answer.outcome) {
    pending.reply(fail(pending.method + ": " + answer.outcome.error().message));
  } else {
    pending.reply(std::move(answer.outcome));
  }
}

// Chromium does not answer what a detached session still had pending.
void DevToolsConnection::fail_session(const SessionId& session) {
  // Collected first, because a reply that sends or closes would change pending_ during the loop.
  std::vector<Pending> ended;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.session == session) {
      ended.push_back(std::move(it->second));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  const std::shared_ptr<bool> alive = alive_;
  for (Pending& pending : ended) {
    pending.reply(fail(pending.method + ": the target's session ended before it answered"));
    if (!*alive) return;
  }
}

void DevToolsConnection::shut_down(Error why) {
  // The first reason stands; later calls do nothing.
  if (!open_) return;
  open_ = false;
  closed_because_ = why;
  to_browser_.reset();
  from_browser_.reset();
  outgoing_.clear();
  written_ = 0;
  // Everything is already marked closed here, so a reply that sends again is refused at once and
  // not queued.
  std::map<std::int64_t, Pending> ended = std::move(pending_);
  pending_.clear();
  const std::shared_ptr<bool> alive = alive_;
  for (auto& [id, pending] : ended) {
    pending.reply(fail(pending.method + ": " + why.message));
    if (!*alive) return;
  }
  if (closed_handler_) {
    // Moved to a local, so it runs once and outlives the connection if it destroys it.
    ClosedHandler handler = std::move(closed_handler_);
    closed_handler_ = nullptr;
    handler(why);
  }
}

}  // namespace velomir::shell::chromium
