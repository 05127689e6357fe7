// Telling Chromium's window apart among the X windows of Chromium's process: by its place,
// as Chromium's bounds of it (device-independent pixels) and the X server's (the screen's).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velomir::shell::chromium {

using XWindowId = std::uint32_t;

// A top-level window as the X server places it, in its pixels.
struct XWindowPlace {
  XWindowId id = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Chromium's bounds of a window, from Browser.getWindowForTarget.
struct ChromiumBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The one X window whose place is those bounds at one scale (within 2 pixels), or none:
// none when two windows are in that place.
std::optional<XWindowId> window_at(const std::vector<XWindowPlace>& places, const ChromiumBounds& bounds);

}  // namespace velomir::shell::chromium
