// The DevTools protocol client on Chromium's pipe: commands out, answers and events in,
// for the browser and for every target attached in flatten mode.
//
// Thread rules: a connection belongs to one thread, the one that runs the loop watching
// its descriptors (glib_connection_watch.hpp, or any poll loop through the four loop
// calls below). Every call on it and every callback it makes happen on that thread; it
// takes no locks and starts no threads. Work from other threads is posted to that loop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "shell/chromium/event_subscriptions.hpp"
#include "shell/chromium/pipe_framing.hpp"
#include "shell/chromium/protocol_message.hpp"
#include "shell/chromium/unique_fd.hpp"

namespace velomir::shell::chromium {

class DevToolsConnection {
 public:
  // Called exactly once per command: with its result object, or with an error (Chromium's
  // own, or the pipe's end, or the end of the command's session).
  using Reply = std::function<void(Result<nlohmann::json>)>;
  using ClosedHandler = std::function<void(const Error& why)>;

  // Takes the pipe's ends (non-blocking): commands go to `to_browser`, Chromium's
  // messages come from `from_browser`.
  DevToolsConnection(UniqueFd to_browser, UniqueFd from_browser);
  // Closes the pipe. Replies still pending are dropped uncalled: close() first to have
  // them answered.
  ~DevToolsConnection();
  DevToolsConnection(const DevToolsConnection&) = delete;
  DevToolsConnection& operator=(const DevToolsConnection&) = delete;

  // A command to the browser, or to the target of `session`. When the pipe has ended (or
  // ends while this is written) the reply gets its error before send returns.
  void send(std::string method, nlohmann::json params, Reply reply);
  void send(const SessionId& session, std::string method, nlohmann::json params, Reply reply);

  Subscription subscribe(std::string method, EventHandler handler);
  Subscription subscribe(const SessionId& session, std::string method, EventHandler handler);

  // The pipe's end, reported once: Chromium closed it (its last window closed, or it
  // ended), or it broke, or close() was called. Pending replies get their errors first.
  // Set after the end, the handler is called at once.
  void on_closed(ClosedHandler handler);
  bool is_open() const { return open_; }
  // Closes the pipe from this side; Chromium then closes its windows and ends.
  void close();

  // For the loop: watch incoming_fd() for input (and hang-up) always, outgoing_fd() for
  // room to write while wants_to_write(); call the matching *_ready when they are. Both
  // are -1 once the connection is closed.
  int incoming_fd() const { return from_browser_.get(); }
  int outgoing_fd() const { return to_browser_.get(); }
  bool wants_to_write() const { return open_ && written_ < outgoing_.size(); }
  void read_ready();
  void write_ready();

 private:
  struct Pending {
    std::string method;
    SessionId session;
    Reply reply;
  };

  void handle(std::string_view text);
  void answer(CommandAnswer answer);
  void fail_session(const SessionId& session);
  void shut_down(Error why);

  UniqueFd to_browser_;
  UniqueFd from_browser_;
  bool open_ = true;
  IncomingFrames frames_;
  std::string outgoing_;
  std::size_t written_ = 0;
  std::int64_t next_id_ = 1;
  std::map<std::int64_t, Pending> pending_;
  EventSubscriptions subscriptions_;
  ClosedHandler closed_handler_;
  std::optional<Error> closed_because_;
  // Cleared by the destructor, so that a callback that drops the connection ends the
  // work it was called from.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velomir::shell::chromium
