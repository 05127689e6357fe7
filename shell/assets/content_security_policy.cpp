#include "shell/assets/content_security_policy.hpp"

#include <algorithm>

namespace velomir::shell {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::vector<std::string> split_on_space(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) tokens.emplace_back(text.substr(start, i - start));
  }
  return tokens;
}

}  // namespace

CspDirectives parse_csp(std::string_view policy) {
  CspDirectives directives;
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::vector<std::string> tokens = split_on_space(policy.substr(start, end - start));
    if (!tokens.empty()) {
      CspDirective directive{std::move(tokens.front()), {}};
      directive.sources.assign(std::make_move_iterator(tokens.begin() + 1),
                               std::make_move_iterator(tokens.end()));
      directives.push_back(std::move(directive));
    }
    start = end + 1;
  }
  return directives;
}

std::string serialize_csp(const CspDirectives& directives) {
  std::string text;
  for (const CspDirective& directive : directives) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const std::string& source : directive.sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

void extend_csp_directive(CspDirectives& directives, std::string_view name,
                          const std::vector<std::string>& sources) {
  if (sources.empty()) return;
  auto found = std::find_if(directives.begin(), directives.end(), [&](const CspDirective& d) {
    return equal_ignoring_ascii_case(d.name, name);
  });
  if (found == directives.end()) {
    directives.push_back(CspDirective{std::string(name), {}});
    found = directives.end() - 1;
  }
  std::vector<std::string>& list = found->sources;
  auto lists_self = std::any_of(list.begin(), list.end(), [](const std::string& source) {
    return equal_ignoring_ascii_case(source, "'self'");
  });
  if (!lists_self) list.emplace_back("'self'");
  list.insert(list.end(), sources.begin(), sources.end());
}

}  // namespace velomir::shell
