// Writes a resolved grant table as C++ source, so that it is compiled into the program.
#pragma once

#include <string>
#include <string_view>

#include "shell/acl/grant.hpp"

namespace velomir::config::tools {

// A translation unit defining `velomir::shell::acl::ResolvedGrants <function>()`, which
// returns a table equal to `grants`. `function` is qualified ("velomir::config::x").
std::string grant_table_source(const shell::acl::ResolvedGrants& grants,
                               std::string_view function);

}  // namespace velomir::config::tools
