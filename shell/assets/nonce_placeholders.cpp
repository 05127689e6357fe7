#include "shell/assets/nonce_placeholders.hpp"

#include <cstdint>
#include <exception>
#include <random>

namespace velomir::shell {

namespace {

// std::random_device reads the operating system's entropy source here
// (getrandom on Linux, the system RNG on Windows); a predictable nonce would
// let injected markup copy it.
std::uint64_t random_u64(std::random_device& device) {
  static_assert(sizeof(std::random_device::result_type) == 4);
  std::uint64_t high = device();
  std::uint64_t low = device();
  return (high << 32) | low;
}

}  // namespace

Result<FilledNonces> fill_nonce_placeholders(std::string& document) {
  FilledNonces nonces;
  try {
    std::random_device device;
    std::size_t at = 0;
    for (;;) {
      std::size_t script_at = document.find(kScriptNoncePlaceholder, at);
      std::size_t style_at = document.find(kStyleNoncePlaceholder, at);
      if (script_at == std::string::npos && style_at == std::string::npos) break;
      bool is_script = script_at < style_at;
      std::size_t found = is_script ? script_at : style_at;
      std::size_t length = is_script ? kScriptNoncePlaceholder.size() : kStyleNoncePlaceholder.size();
      std::string number = std::to_string(random_u64(device));
      document.replace(found, length, number);
      (is_script ? nonces.script : nonces.style).push_back(number);
      at = found + number.size();
    }
  } catch (const std::exception& e) {
    return fail(std::string("no random source for nonces: ") + e.what());
  }
  return nonces;
}

}  // namespace velomir::shell
