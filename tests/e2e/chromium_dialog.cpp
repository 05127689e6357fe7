/*
 * Crops one pixel out of a window with ImageMagick's import and takes its colour from the text
 * output.
 */
#include "tests/e2e/chromium_dialog.hpp"

namespace velomir::e2e {

std::string colour_at(const Desktop& desktop, const std::string& window, int x, int y) {
  const std::string out = run({"import", "-window", window, "-crop",
                               "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "txt:-"},
                              desktop.environment());
  // The header line starts with '#' too, so the search begins after it; empty output gives npos
  // twice.
  const auto hash = out.find('#', out.find('\n'));
  return hash == std::string::npos ? "" : out.substr(hash, 7);
}

std::string colour_of_dialog_spot(const Desktop& desktop, const std::string& window) {
  // A window 1180 wide is read at (590, 110).
  return colour_at(desktop, window, desktop.window_size(window).first / 2, 110);
}

bool chromium_dialog_shown(const Desktop& desktop, const std::string& window, const std::string& page_colour) {
  const std::string colour = colour_of_dialog_spot(desktop, window);
  // An unreadable pixel counts as no dialog.
  return !colour.empty() && colour != page_colour;
}

}  // namespace velomir::e2e
