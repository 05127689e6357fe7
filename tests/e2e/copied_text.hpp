// What a window shows, read as a user would take it: select all, copy, and read the
// clipboard. For built-in pages, whose text no server of the test's hears about.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "tests/e2e/harness.hpp"

namespace velomir::e2e {

// The CLIPBOARD selection's text on `display`, as its owner gives it as UTF8_STRING;
// nullopt when there is none or its owner didn't answer within `timeout`.
std::optional<std::string> clipboard_text(const std::string& display, std::chrono::milliseconds timeout = 2s);

// Presses Ctrl+A and Ctrl+C in `window` and reads the clipboard, until what comes back
// contains `expected` or `timeout` passes. Returns the last text read ("" for none).
std::string copy_until(const Desktop& desktop, const std::string& window, const std::string& expected,
                       std::chrono::milliseconds timeout);

}  // namespace velomir::e2e
