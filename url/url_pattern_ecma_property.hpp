// ECMAScript "\p{...}" property expressions, mapped to PCRE2's spelling.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velomir::url::pattern {

// PCRE2 class-body text for \p{expression} (negated: \P{expression}), or nullopt when
// ECMAScript does not know the property. The result is valid inside "[...]".
std::optional<std::string> pcre2_property_class_body(std::string_view expression,
                                                     bool negated);

}  // namespace velomir::url::pattern
