// Feeds arbitrary bytes, as a page's title, to the isolation that puts it beside a host.
// Checks what it promises: nothing, or one isolate around text that holds no control
// and no bidi control of its own and comes out the same when isolated again (so it is
// well-formed UTF-8 and nothing in it was left to drop).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/page_text.hpp"

namespace {

constexpr std::string_view kOpen = "\u2068";
constexpr std::string_view kClose = "\u2069";

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool holds_bidi_control(std::string_view text) {
  // U+202A–U+202E and U+2066–U+2069 are E2 80 AA–AE and E2 81 A6–A9.
  for (std::size_t at = 0; at + 2 < text.size(); ++at) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    if (b(0) != 0xE2) continue;
    if (b(1) == 0x80 && b(2) >= 0xAA && b(2) <= 0xAE) return true;
    if (b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view title(reinterpret_cast<const char*>(data), size);
  const std::string shown = velomir::shell::isolate_page_text(title);
  if (shown.empty()) return 0;
  require(shown.size() > kOpen.size() + kClose.size());
  require(shown.substr(0, kOpen.size()) == kOpen);
  require(shown.substr(shown.size() - kClose.size()) == kClose);
  const std::string_view inner = std::string_view(shown).substr(kOpen.size(), shown.size() - kOpen.size() - kClose.size());
  require(!holds_bidi_control(inner));
  for (char c : inner) require(static_cast<std::uint8_t>(c) >= 0x20 && c != 0x7F);
  require(velomir::shell::isolate_page_text(inner) == shown);
  return 0;
}
