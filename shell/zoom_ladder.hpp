// The page zoom levels a window steps through, as browsers have them: small steps
// near 100 %, larger ones further out.
#pragma once

namespace velomir::shell {

inline constexpr double kSmallestZoomLevel = 0.3;
inline constexpr double kLargestZoomLevel = 3.0;

enum class ZoomChange { in, out, reset };

// The zoom level after one step from `current`, walking a fixed ladder of levels the
// way browsers do (so in-then-out returns to where one started), clamped at its ends.
double next_zoom_level(double current, ZoomChange change);

}  // namespace velomir::shell
