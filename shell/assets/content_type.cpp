#include "shell/assets/content_type.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace velomir::shell {

namespace {

bool starts_with(std::span<const unsigned char> body, std::string_view magic, std::size_t at = 0) {
  if (body.size() < at + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), body.begin() + at,
                    [](char m, unsigned char b) { return static_cast<unsigned char>(m) == b; });
}

std::optional<std::string_view> sniff_signature(std::span<const unsigned char> body) {
  using namespace std::string_view_literals;
  if (starts_with(body, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with(body, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with(body, "GIF87a"sv) || starts_with(body, "GIF89a"sv)) return "image/gif";
  if (starts_with(body, "RIFF"sv) && starts_with(body, "WEBP"sv, 8)) return "image/webp";
  if (starts_with(body, "\x00\x00\x01\x00"sv)) return "image/x-icon";
  return std::nullopt;
}

struct ExtensionType {
  std::string_view extension;
  std::string_view content_type;
};

// Image formats with a signature are left to sniffing, so that a fallback page
// answering "/missing.png" is still labelled as HTML.
constexpr std::array<ExtensionType, 9> kExtensionTypes{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
    {"woff2", "font/woff2"},
}};

}  // namespace

std::string content_type_for(std::string_view requested_path, std::span<const unsigned char> body) {
  if (auto sniffed = sniff_signature(body)) return std::string(*sniffed);
  std::size_t dot = requested_path.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view extension = requested_path.substr(dot + 1);
    for (const ExtensionType& known : kExtensionTypes) {
      if (known.extension == extension) return std::string(known.content_type);
    }
  }
  return "text/html";
}

}  // namespace velomir::shell
