#pragma once

#include <string>

namespace velomir::shell {

// The script that puts the global bridge object `window.__VELOMIR__` into a page.
// Runs before the page's own scripts; captures fetch so later page changes to it
// can't intercept calls.
std::string bridge_script();

}  // namespace velomir::shell
