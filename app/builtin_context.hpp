#pragma once

#include "base/result.hpp"
#include "shell/context.hpp"

namespace velomir::app {

// Materialises the built-in context: configuration, package information, default window
// icon, permission records and the built-in file table.
Result<shell::Context> build_context(std::string_view builtin_origin);

// The same on a thread of its own with an 8 MiB stack, joined before returning.
Result<shell::Context> build_context_on_own_thread(std::string_view builtin_origin);

}  // namespace velomir::app
