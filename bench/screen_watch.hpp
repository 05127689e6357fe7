// Watches the benchmark's display for a colour: the moment a window shows that colour
// is the moment it has painted its page, not only the window's own background.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bench/arrival_log.hpp"

struct _XDisplay;  // Xlib's Display, kept out of this header with its macros

namespace velomir::bench {

class ScreenWatch {
 public:
  // display: an X display name (":99"). Throws when it can't be opened.
  explicit ScreenWatch(const std::string& display);
  ~ScreenWatch();
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  // Polls the screen until at least `count` pixels are exactly `rgb` (0xRRGGBB);
  // the moment of the first grab that showed them, or nullopt at the deadline.
  std::optional<Clock::time_point> wait_for_colour(std::uint32_t rgb, int count, Clock::time_point deadline);

 private:
  int pixels_of(std::uint32_t rgb);

  _XDisplay* display_ = nullptr;
};

}  // namespace velomir::bench
