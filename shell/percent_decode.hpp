#pragma once

#include <string>
#include <string_view>

namespace velomir::shell {

// Percent-decodes bytes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view input);

}  // namespace velomir::shell
