// Counts the frames that reach the screen while a page changes a colour every frame.
// A thread grabs one screen row again and again (a few hundred times a second, far
// more often than any frame rate) and notes each moment the row's page colour changed:
// each change is one painted frame, whatever the page's own frame callbacks say.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/arrival_log.hpp"

struct _XDisplay;

namespace velomir::bench {

class PaintedFrames {
 public:
  // Starts watching: first the whole screen until a pixel of one of `colours` shows
  // (that fixes the row), then that row. Throws when the display can't be opened.
  PaintedFrames(const std::string& display, std::vector<std::uint32_t> colours);
  ~PaintedFrames();
  PaintedFrames(const PaintedFrames&) = delete;
  PaintedFrames& operator=(const PaintedFrames&) = delete;

  // Changes seen in [from, to).
  int changes_between(Clock::time_point from, Clock::time_point to);

 private:
  void watch();
  // The first pixel of the row (or of the screen when row < 0) in one of the colours:
  // its colour and row; colour 0xff000000 when none.
  std::pair<std::uint32_t, int> find(int row);

  _XDisplay* display_ = nullptr;
  std::vector<std::uint32_t> colours_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<Clock::time_point> changes_;
  std::thread thread_;
};

}  // namespace velomir::bench
