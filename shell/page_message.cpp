#include "shell/page_message.hpp"

#include "shell/page_text.hpp"

namespace velomir::shell {

namespace {

// The longest start of `text` within `limit` bytes that doesn't end inside a UTF-8
// sequence.
std::string_view cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string page_dialog_message(std::string_view utf8) {
  const std::string_view kept = cut(utf8, kMaxPageMessageBytes);
  std::string shown;
  std::size_t start = 0;
  while (start <= kept.size()) {
    std::size_t end = kept.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = kept.size();
    if (start > 0) shown += '\n';
    shown += isolate_page_text(kept.substr(start, end - start));
    if (end == kept.size()) break;
    start = end + (kept.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (kept.size() < utf8.size()) shown += "\u2026";
  return shown;
}

}  // namespace velomir::shell
