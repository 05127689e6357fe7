// Nonces for inline scripts and styles of built-in HTML files.
//
// A built-in page marks an inline element that must run under the policy by
// writing a placeholder as its nonce attribute value:
//   <script nonce="__VELOMIR_SCRIPT_NONCE__">…</script>
//   <style nonce="__VELOMIR_STYLE_NONCE__">…</style>
// Each time the page is served, every placeholder is replaced by a fresh
// random number and the policy admits exactly those numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velomir::shell {

inline constexpr std::string_view kScriptNoncePlaceholder = "__VELOMIR_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__VELOMIR_STYLE_NONCE__";

// The numbers written into a document, each list in document order.
struct FilledNonces {
  std::vector<std::string> script;
  std::vector<std::string> style;
};

// Replaces every placeholder in `document` with its own number: the decimal
// text of 8 bytes from the system's random source, read as an unsigned 64-bit
// number. Fails only when no random source is available.
Result<FilledNonces> fill_nonce_placeholders(std::string& document);

}  // namespace velomir::shell
