#include "url/percent_encoding.hpp"

#include <array>
#include <cstdint>

#include "url/url_utf8.hpp"

namespace velomir::url {
namespace {

// One 256-entry membership table per set; the sets nest, so each builds on the previous.
using ByteTable = std::array<bool, 256>;

constexpr ByteTable with(ByteTable table, std::string_view extra) {
  for (const char c : extra) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr ByteTable c0_control_table() {
  ByteTable table{};
  for (int b = 0; b < 256; ++b) table[b] = b < 0x20 || b > 0x7E;
  return table;
}

constexpr ByteTable kC0Control = c0_control_table();
constexpr ByteTable kFragment = with(kC0Control, " \"<>`");
constexpr ByteTable kQuery = with(kC0Control, " \"#<>");
constexpr ByteTable kSpecialQuery = with(kQuery, "'");
constexpr ByteTable kPath = with(kQuery, "?^`{}");
constexpr ByteTable kUserinfo = with(kPath, "/:;=@[\\]|");
constexpr ByteTable kComponent = with(kUserinfo, "$%&+,");

const ByteTable& table_of(PercentEncodeSet set) {
  switch (set) {
    case PercentEncodeSet::kC0Control: return kC0Control;
    case PercentEncodeSet::kFragment: return kFragment;
    case PercentEncodeSet::kQuery: return kQuery;
    case PercentEncodeSet::kSpecialQuery: return kSpecialQuery;
    case PercentEncodeSet::kPath: return kPath;
    case PercentEncodeSet::kUserinfo: return kUserinfo;
    case PercentEncodeSet::kComponent: return kComponent;
  }
  return kC0Control;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void append_bytes_encoded(std::string& out, std::string_view utf8, const ByteTable& table) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (table[byte]) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

}  // namespace

bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set) {
  return table_of(set)[byte];
}

void append_percent_encoded(std::string& out, std::string_view text, PercentEncodeSet set) {
  if (detail::is_valid_utf8(text)) {
    append_bytes_encoded(out, text, table_of(set));
  } else {
    append_bytes_encoded(out, detail::to_valid_utf8(text), table_of(set));
  }
}

std::string percent_encode(std::string_view text, PercentEncodeSet set) {
  std::string out;
  out.reserve(text.size());
  append_percent_encoded(out, text, set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace velomir::url
