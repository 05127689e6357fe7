// libFuzzer target: the URL parser against a base URL, and the parser with each state
// override. The input is "<base>\n<input>"; newlines are removed by the parser anyway, so
// splitting on the first one loses nothing. An empty base part means no base.
#include <cstddef>
#include <cstdint>

#include "url/fuzz/url_fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velomir::url;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = bytes.find('\n');
  const std::string_view base_text =
      newline == std::string_view::npos ? bytes : bytes.substr(0, newline);
  const std::string_view input =
      newline == std::string_view::npos ? std::string_view{} : bytes.substr(newline + 1);

  std::optional<Url> base;
  if (!base_text.empty()) {
    auto parsed = parse(base_text);
    if (!parsed.ok()) return 0;
    base = std::move(*parsed);
  }
  const auto url = parse(input, base ? &*base : nullptr);
  if (url.ok()) {
    fuzz::check_url(*url);
  } else {
    fuzz::check_error(url.error());
  }

  // A state override may leave the record in a state the URL setters would have refused to
  // reach, so only memory safety and error texts are checked here.
  if (!base) return 0;
  for (const StateOverride state_override :
       {StateOverride::kNone, StateOverride::kSchemeStart, StateOverride::kScheme,
        StateOverride::kHost, StateOverride::kHostname, StateOverride::kPort,
        StateOverride::kPathStart, StateOverride::kPath, StateOverride::kOpaquePath,
        StateOverride::kQuery, StateOverride::kFragment}) {
    Url target = *base;
    const auto result = basic_parse(input, target, state_override);
    if (!result.ok()) fuzz::check_error(result.error());
    (void)target.href();
    (void)target.origin().serialize();
  }
  return 0;
}
