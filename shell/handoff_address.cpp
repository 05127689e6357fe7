#include "shell/handoff_address.hpp"

#include "url/percent_encoding.hpp"

namespace velomir::shell {

namespace {

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Some mail programs attach the named local file to a new message: a page must not be
// able to pick files off the user's disk that way. The name is compared decoded, so
// "att%61ch" is caught too.
bool names_an_attachment(std::string_view field) {
  std::string name = lower_ascii(url::percent_decode(field.substr(0, field.find('='))));
  return name == "attach" || name == "attachment";
}

}  // namespace

std::string handoff_address(const url::Url& target) {
  if (target.scheme != "mailto" || !target.query) return target.href();
  url::Url cleaned = target;
  std::string kept;
  std::string_view rest = *target.query;
  while (true) {
    std::size_t end = rest.find('&');
    std::string_view field = rest.substr(0, end);
    if (!field.empty() && !names_an_attachment(field)) {
      if (!kept.empty()) kept += '&';
      kept += field;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (kept.empty()) {
    cleaned.query.reset();
  } else {
    cleaned.query = kept;
  }
  return cleaned.href();
}

}  // namespace velomir::shell
