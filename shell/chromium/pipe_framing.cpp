/*
 * Cuts the incoming byte stream at each '\0' and frames outgoing text the same way; the unfinished
 * tail waits in buffer_ from one add to the next.
 */
#include "shell/chromium/pipe_framing.hpp"

namespace velomir::shell::chromium {

Result<std::vector<std::string>> IncomingFrames::add(std::string_view bytes) {
  std::vector<std::string> messages;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos) break;
    if (buffer_.empty()) {
      messages.emplace_back(bytes.substr(start, end - start));
    } else {
      buffer_.append(bytes.substr(start, end - start));
      messages.push_back(std::move(buffer_));
      // A moved-from string has unspecified contents, so it is cleared before the next message
      // collects in it.
      buffer_.clear();
    }
    start = end + 1;
  }
  buffer_.append(bytes.substr(start));
  bool too_large = buffer_.size() > max_message_bytes_;
  // One oversized message fails the whole read: complete messages cut before it are dropped as
  // well.
  for (const std::string& message : messages) too_large = too_large || message.size() > max_message_bytes_;
  if (too_large) {
    buffer_.clear();
    return fail("a DevTools message is larger than " + std::to_string(max_message_bytes_) + " bytes");
  }
  return messages;
}

std::string frame_message(std::string_view json) {
  std::string out;
  out.reserve(json.size() + 1);
  out.append(json);
  out.push_back('\0');
  return out;
}

}  // namespace velomir::shell::chromium
