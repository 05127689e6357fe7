// Fuzzes URL patterns in string form: "<pattern>\n<base URL or empty>\n<URL to match>".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "url/fuzz/url_pattern_fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velomir::url;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const auto next_line = [&rest]() {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
  };
  const std::string_view pattern_text = next_line();
  const std::string_view base = next_line();
  const std::string_view url = rest;
  const UrlPatternOptions options{size % 2 == 1};
  const std::optional<std::string_view> base_url =
      base.empty() ? std::nullopt : std::optional<std::string_view>(base);

  auto pattern = UrlPattern::create(pattern_text, base_url, options);
  if (!pattern.ok()) {
    fuzz::check_pattern_error(pattern.error());
    return 0;
  }
  fuzz::check_pattern(pattern.value(), options);
  fuzz::check_match(pattern.value(), std::string(url), std::nullopt);
  fuzz::check_match(pattern.value(), std::string(url), base_url);
  return 0;
}
