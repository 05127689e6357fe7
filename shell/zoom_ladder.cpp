#include "shell/zoom_ladder.hpp"

#include <array>

namespace velomir::shell {

namespace {

constexpr std::array<double, 14> kZoomLevels{kSmallestZoomLevel, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0,
                                             1.1, 1.25, 1.5, 1.75, 2.0, 2.5, kLargestZoomLevel};
// Levels are compared with a margin so 0.67 set earlier isn't "below" 0.67 again after
// a round trip through a double.
constexpr double kSameLevel = 0.005;

}  // namespace

double next_zoom_level(double current, ZoomChange change) {
  switch (change) {
    case ZoomChange::reset:
      return 1.0;
    case ZoomChange::in:
      for (double level : kZoomLevels) {
        if (level > current + kSameLevel) return level;
      }
      return kZoomLevels.back();
    case ZoomChange::out:
      for (auto level = kZoomLevels.rbegin(); level != kZoomLevels.rend(); ++level) {
        if (*level < current - kSameLevel) return *level;
      }
      return kZoomLevels.front();
  }
  return current;
}

}  // namespace velomir::shell
