// UTS #46 ToASCII through ICU, with the option set browsers use for URL hosts.
#include <unicode/uidna.h>

#include <cstdint>
#include <string>

#include "url/host.hpp"
#include "url/url_utf8.hpp"

namespace velomir::url::detail {
namespace {

// ICU always reports hyphen and DNS-length problems; they only count when the caller asks
// for CheckHyphens and VerifyDnsLength (the strict mode).
constexpr std::uint32_t kStrictOnlyErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

const UIDNA* open_uts46(std::uint32_t options) {
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(options, &status);
  if (U_FAILURE(status)) return nullptr;
  return idna;
}

// The converters are immutable after creation and ICU allows concurrent use of one UIDNA,
// so each is built once for the process (opening one costs far more than a conversion).
const UIDNA* converter(bool be_strict) {
  // CheckBidi, CheckJoiners, Nontransitional processing; STD3 rules only when strict.
  constexpr std::uint32_t kBase =
      UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;
  static const UIDNA* const lenient = open_uts46(kBase);
  static const UIDNA* const strict = open_uts46(kBase | UIDNA_USE_STD3_RULES);
  return be_strict ? strict : lenient;
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain_utf8, bool be_strict) {
  const UIDNA* idna = converter(be_strict);
  if (idna == nullptr) return std::nullopt;
  const std::string input = to_valid_utf8(domain_utf8);
  if (input.size() > static_cast<std::size_t>(INT32_MAX / 4)) return std::nullopt;

  std::string output(input.size() * 4 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(
        idna, input.data(), static_cast<int32_t>(input.size()), output.data(),
        static_cast<int32_t>(output.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      output.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    std::uint32_t errors = info.errors;
    if (!be_strict) errors &= ~kStrictOnlyErrors;
    if (errors != 0) return std::nullopt;
    output.resize(static_cast<std::size_t>(length));
    return output;
  }
  return std::nullopt;
}

}  // namespace velomir::url::detail
