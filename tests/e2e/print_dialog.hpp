// The engine's print dialog, as a user sees it: a window of its own titled "Print" (with
// no printer set up it still offers printing to a file), closed with Escape.
#pragma once

#include <gtest/gtest.h>

#include "tests/e2e/harness.hpp"

namespace velomir::e2e {

inline constexpr const char* kPrintDialogTitle = "Print";

// Cancels every print dialog shown, and waits until none is. Escape needs the keyboard
// focus, which a new dialog may not have yet when the first key goes out.
::testing::AssertionResult cancel_print_dialog(const Desktop& desktop);

}  // namespace velomir::e2e
