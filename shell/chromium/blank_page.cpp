/*
 * Builds the data: URL of an empty page from a colour and a title. The colour is checked first and
 * then goes into the style attribute as it is, since only '#' and hex digits pass; the title is
 * free text and is escaped for HTML instead. The whole document is percent-encoded last, so a '<'
 * in the title becomes &lt; and then %26lt%3B.
 */
#include "shell/chromium/blank_page.hpp"

#include <cctype>

namespace velomir::shell::chromium {

namespace {

bool is_hex_colour(std::string_view text) {
  // Four characters are #rgb and seven #rrggbb; an empty text is refused here, before front()
  // needs a character.
  if (text.size() != 4 && text.size() != 7) return false;
  if (text.front() != '#') return false;
  for (char c : text.substr(1)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string html_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Everything but the unreserved characters is escaped: a '#' would end the data at a
// fragment, and the command line carries the URL as it is.
std::string percent_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      // The high half of the byte comes first: '#' is 0x23 and gives %23.
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  return out;
}

}  // namespace

Result<std::string> blank_page_url(std::string_view background, std::string_view title) {
  if (!is_hex_colour(background)) {
    return fail(ErrorCode::kInvalidArguments,
                "the window's background must be #rgb or #rrggbb, not \"" + std::string(background) + "\"");
  }
  const std::string page = "<!DOCTYPE html><html style=\"background:" + std::string(background) +
                           "\"><title>" + html_text(title) + "</title></html>";
  return "data:text/html;charset=utf-8," + percent_encoded(page);
}

}  // namespace velomir::shell::chromium
