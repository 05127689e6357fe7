// The UI process's side of one connection of the top-frame channel, without the engine
// or the socket: what a web process sends is fed in as it arrives, and the session says
// which questions it asked and whether the connection must be dropped.
//
// A connection starts with the secret that the UI process handed to its web processes
// (one line). Anyone else who can reach the socket (another process of the same user)
// doesn't know it and is dropped without an answer. After the secret, each line is a
// question "<page id> <address>". Every line has a bound, and nothing of a line is kept
// past that bound: a peer can't make the UI process hold more than one line's worth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::shell::top_frame {

// Longer than any address the engine loads at the top level in practice; a longer one
// ends the connection (the web process refuses the navigation and reconnects).
inline constexpr std::size_t kMaxQuestionLength = 64 * 1024;

// A question the web process asked: may the top-level document of page `page_id` go to
// `address`? A line that is no such question is still answered, with a refusal.
struct Question {
  std::uint64_t page_id = 0;
  std::string address;
};
std::optional<Question> parse_question(std::string_view line);

class Session {
 public:
  explicit Session(std::string secret);

  // Takes bytes as they came from the peer; each complete line after the secret adds
  // one entry to `asked` (nullopt for a malformed one, which is refused). False when the
  // peer must be dropped: a wrong secret, or a line over its bound.
  bool feed(std::string_view bytes, std::vector<std::optional<Question>>& asked);

  // The peer has shown the secret: it is one of the app's web processes.
  bool admitted() const { return admitted_; }

 private:
  std::string secret_;
  bool admitted_ = false;
  std::string line_;  // the line so far, never longer than its bound
};

}  // namespace velomir::shell::top_frame
