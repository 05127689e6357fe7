#include "app/start_page_recovery.hpp"

namespace velomir::app {

namespace {

// As a URI component: every byte but ASCII letters, digits and -._~ percent-encoded, so
// the whole address survives in the fragment and decodeURIComponent gives it back.
std::string escaped(std::string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char byte : address) {
    bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (kept) {
      out += static_cast<char>(byte);
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace

std::string StartPageRecovery::with_mark(std::string_view mark, std::string_view address) const {
  return start_page_ + std::string(mark) + escaped(address);
}

std::string StartPageRecovery::after(const shell::PageFailure& failure, Clock::time_point now) {
  if (failure.kind == shell::PageFailure::Kind::kLoadFailed) return with_mark(kFailedMark, failure.address);
  while (!recoveries_.empty() && now - recoveries_.front() > std::chrono::minutes(1)) recoveries_.pop_front();
  recoveries_.push_back(now);
  if (static_cast<int>(recoveries_.size()) > kMaxRecoveriesPerMinute) {
    if (failure.address.empty()) return start_page_ + std::string(kPausedMark);
    return with_mark(kPausedAtMark, failure.address);
  }
  if (failure.address.empty()) return start_page_;
  return with_mark(kResumeMark, failure.address);
}

}  // namespace velomir::app
