/*
 * Finds the X window that matches Chromium's bounds, taking the pixel scale from each candidate's
 * own width.
 */
#include "shell/chromium/window_place.hpp"

#include <cmath>

namespace velomir::shell::chromium {

std::optional<XWindowId> window_at(const std::vector<XWindowPlace>& places, const ChromiumBounds& bounds) {
  if (bounds.width <= 0 || bounds.height <= 0) return std::nullopt;
  std::optional<XWindowId> found;
  for (const XWindowPlace& place : places) {
    // 1600 pixels for 800 dips gives 2, so a height of 600 must measure 1198 to 1202.
    const double scale = static_cast<double>(place.width) / bounds.width;
    if (scale < 0.5 || scale > 4) continue;
    auto near = [scale](int pixels, int dips) { return std::abs(pixels - dips * scale) <= 2; };
    if (!near(place.height, bounds.height) || !near(place.left, bounds.left) || !near(place.top, bounds.top)) {
      continue;
    }
    // Two matches are ambiguous, so neither is chosen.
    if (found) return std::nullopt;
    found = place.id;
  }
  return found;
}

}  // namespace velomir::shell::chromium
