// Fuzzes URL patterns in dictionary form. Input: two bytes saying which of the nine
// members are present, then the members (protocol, username, password, hostname, port,
// pathname, search, hash, baseURL) separated by U+001F; what follows the ninth is matched.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/fuzz/url_pattern_fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velomir::url;
  if (size < 2) return 0;
  const unsigned present = data[0] | (data[1] << 8);
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto next_field = [&rest]() {
    const std::size_t end = rest.find('\x1f');
    const std::string field(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
  };
  UrlPatternInit init;
  std::optional<std::string>* members[] = {&init.protocol, &init.username, &init.password,
                                           &init.hostname, &init.port,     &init.pathname,
                                           &init.search,   &init.hash,     &init.base_url};
  for (unsigned i = 0; i < 9; ++i) {
    std::string field = next_field();
    if (present & (1u << i)) *members[i] = std::move(field);
  }
  const std::string url(rest);
  const UrlPatternOptions options{(present & (1u << 9)) != 0};

  auto pattern = UrlPattern::create(init, options);
  if (!pattern.ok()) {
    fuzz::check_pattern_error(pattern.error());
    return 0;
  }
  fuzz::check_pattern(pattern.value(), options);
  // The same dictionary as a URL to match, then the rest as a URL string.
  fuzz::check_match(pattern.value(), init, std::nullopt);
  fuzz::check_match(pattern.value(), url, std::nullopt);
  return 0;
}
