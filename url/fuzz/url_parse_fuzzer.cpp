// libFuzzer target: the URL parser without a base URL.
#include <cstddef>
#include <cstdint>

#include "url/fuzz/url_fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velomir::url;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = parse(input);
  if (url.ok()) {
    fuzz::check_url(*url);
  } else {
    fuzz::check_error(url.error());
  }
  return 0;
}
