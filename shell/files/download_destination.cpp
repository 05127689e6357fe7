/*
 * Builds file names for downloads in two steps that split a name at the same extension rule.
 * Sanitizing first repairs the UTF-8, then filters by code point, trims, and cuts by bytes; the
 * later steps rely on the text being valid.
 */
#include "shell/files/download_destination.hpp"

#include <array>

#include <glib.h>

namespace velomir::shell::files {

namespace {

// GLib's text, copied and freed.
std::string owned_text(gchar* text) {
  std::string copy = text ? text : "";
  g_free(text);
  return copy;
}

// The dot counts, so at most 15 bytes may follow it; a longer tail is treated as part of the stem.
constexpr std::size_t kMaxExtensionBytes = 16;
constexpr std::array<std::string_view, 5> kCompoundExtensions = {".tar.gz", ".tar.bz2", ".tar.xz",
                                                                 ".tar.zst", ".tar.lz"};

std::string valid_utf8(std::string_view text) {
  return owned_text(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return g_ascii_strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// Where the extension starts, or npos. A leading dot never starts one.
std::size_t extension_start(std::string_view name) {
  for (std::string_view compound : kCompoundExtensions) {
    // The name must be longer than the ending, so that a stem is left: ".tar.gz" alone splits as
    // ".tar" and ".gz".
    if (name.size() > compound.size() && ends_with_ci(name, compound)) return name.size() - compound.size();
  }
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes) {
    return std::string_view::npos;
  }
  return dot;
}

// Cuts at most `bytes` bytes off the end without splitting a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[end] is the first byte dropped. While it is a continuation byte the cut moves back: with
  // four-byte characters and a limit of 6, it ends at 4.
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool is_control(gunichar c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029; }

std::string trimmed(std::string text) {
  std::size_t start = text.find_first_not_of(". ");
  if (start == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(". ");
  return text.substr(start, end - start + 1);
}

}  // namespace

std::string sanitize_download_name(std::string_view suggested) {
  std::string valid = valid_utf8(suggested);
  std::string cleaned;
  for (const char* p = valid.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    // Replaced, not dropped, so the parts stay apart: "../../x" becomes ".._.._x", and trimming
    // leaves "_.._x".
    if (c == '/' || c == '\\') {
      cleaned += '_';
    } else if (c == 0xFFFD || is_control(c)) {
      continue;
    } else {
      cleaned.append(p, g_utf8_next_char(p) - p);
    }
  }
  // Trimming follows the filter because a dropped character can expose a dot: "\x01.bashrc" must
  // still lose its dot.
  cleaned = trimmed(std::move(cleaned));
  if (cleaned.empty()) return std::string(kFallbackDownloadName);
  if (cleaned.size() <= kMaxDownloadNameBytes) return cleaned;

  std::size_t dot = extension_start(cleaned);
  std::string_view extension = dot == std::string::npos ? std::string_view() : std::string_view(cleaned).substr(dot);
  std::string_view stem = std::string_view(cleaned).substr(0, cleaned.size() - extension.size());
  // The extension's bytes are reserved first: 300 letters plus ".pdf" keep 196 letters, 200 bytes
  // in all. The second trim removes a dot or space the cut left at the end.
  std::string result = trimmed(std::string(utf8_prefix(stem, kMaxDownloadNameBytes - extension.size())));
  if (result.empty()) result = kFallbackDownloadName;
  return result + std::string(extension);
}

std::string numbered_download_name(std::string_view name, int number) {
  // Negative numbers also give the name itself. The length isn't checked again, so a numbered name
  // may exceed kMaxDownloadNameBytes.
  if (number <= 0) return std::string(name);
  std::size_t dot = extension_start(name);
  std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  return std::string(stem) + " (" + std::to_string(number) + ")" + std::string(extension);
}

}  // namespace velomir::shell::files
