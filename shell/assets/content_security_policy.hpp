// A content-security policy as a list of directives, so that sources can be
// added to one directive without disturbing the others.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velomir::shell {

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

using CspDirectives = std::vector<CspDirective>;

// Splits on ";" and whitespace; empty directives are dropped.
CspDirectives parse_csp(std::string_view policy);

// Directives joined by "; ", each its name and its sources separated by spaces.
std::string serialize_csp(const CspDirectives& directives);

// Appends `sources` to the directive `name` (matched case-insensitively, first
// occurrence, as browsers ignore later duplicates), preceded by 'self' unless
// the directive lists it already: a nonce or hash would otherwise switch off
// the same-origin scripts that 'self' admitted through default-src. A missing
// directive is created. With no `sources` nothing changes.
void extend_csp_directive(CspDirectives& directives, std::string_view name,
                          const std::vector<std::string>& sources);

}  // namespace velomir::shell
