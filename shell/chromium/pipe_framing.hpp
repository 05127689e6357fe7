// The DevTools pipe's framing, both ways: every message is one JSON text followed by a
// single '\0' byte; nothing else separates or announces messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velomir::shell::chromium {

// Chromium sends big messages (response bodies, screenshots); anything larger than this
// is taken for a broken peer rather than buffered without end.
inline constexpr std::size_t kMaxMessageBytes = 256u << 20;

// Collects bytes as they are read and cuts them into messages.
class IncomingFrames {
 public:
  explicit IncomingFrames(std::size_t max_message_bytes = kMaxMessageBytes) : max_message_bytes_(max_message_bytes) {}

  // The messages that `bytes` completes, in order, without their '\0'. An error once a
  // message outgrows the maximum; the stream can't be trusted after that.
  Result<std::vector<std::string>> add(std::string_view bytes);
  // Bytes of a message whose end hasn't come yet.
  std::size_t pending_bytes() const { return buffer_.size(); }

 private:
  std::size_t max_message_bytes_;
  std::string buffer_;
};

// `json` as it goes on the pipe.
std::string frame_message(std::string_view json);

}  // namespace velomir::shell::chromium
