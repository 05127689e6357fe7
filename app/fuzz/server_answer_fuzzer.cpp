// Feeds arbitrary bytes through what the probe's answer goes through, and checks the
// streaming issuer reader against a full parse of the same text.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/server_config.hpp"
#include "url/url_utf8.hpp"

namespace {

std::optional<std::string> issuer_by_full_parse(const std::string& text) {
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (!document.is_object()) return std::nullopt;
  const auto oidc = document.find("oidc");
  if (oidc == document.end() || !oidc->is_object()) return std::nullopt;
  const auto issuer = oidc->find("issuer");
  if (issuer == oidc->end() || !issuer->is_string()) return std::nullopt;
  return issuer->get<std::string>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velomir::app;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = velomir::url::to_valid_utf8(bytes);
  if (!velomir::url::is_valid_utf8(text)) __builtin_trap();
  if (velomir::url::is_valid_utf8(bytes) != (text == bytes)) __builtin_trap();

  const std::optional<std::string> issuer = issuer_from_config(text);
  // The full parse is the reference; keep it to inputs whose documents stay small.
  if (size <= 4096 && issuer != issuer_by_full_parse(text)) __builtin_trap();
  return 0;
}
