#include "bench/painted_frames.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <stdexcept>

namespace velomir::bench {

namespace {

constexpr std::uint32_t kNone = 0xff000000;

}  // namespace

PaintedFrames::PaintedFrames(const std::string& display, std::vector<std::uint32_t> colours)
    : display_(XOpenDisplay(display.c_str())), colours_(std::move(colours)) {
  if (!display_) throw std::runtime_error("cannot open display " + display);
  thread_ = std::thread([this] { watch(); });
}

PaintedFrames::~PaintedFrames() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  XCloseDisplay(display_);
}

std::pair<std::uint32_t, int> PaintedFrames::find(int row) {
  Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, root, &attributes);
  const int top = row < 0 ? 0 : row;
  const unsigned height = row < 0 ? static_cast<unsigned>(attributes.height) : 1;
  XImage* image = XGetImage(display_, root, 0, top, static_cast<unsigned>(attributes.width), height, AllPlanes, ZPixmap);
  if (!image) return {kNone, -1};
  std::pair<std::uint32_t, int> found{kNone, -1};
  for (int y = 0; y < image->height && found.first == kNone; ++y) {
    for (int x = 0; x < image->width; ++x) {
      auto colour = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffff;
      if (std::find(colours_.begin(), colours_.end(), colour) != colours_.end()) {
        found = {colour, top + y};
        break;
      }
    }
  }
  XDestroyImage(image);
  return found;
}

void PaintedFrames::watch() {
  int row = -1;
  std::uint32_t last = kNone;
  while (!stopping_) {
    auto [colour, at] = find(row);
    if (row < 0) {
      // Some rows below the top edge: inside the box, clear of its antialiased edge.
      if (at >= 0) row = at + 10;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (colour != kNone && colour != last) {
      last = colour;
      std::lock_guard lock(mutex_);
      changes_.push_back(Clock::now());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int PaintedFrames::changes_between(Clock::time_point from, Clock::time_point to) {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(changes_.begin(), changes_.end(),
                                        [&](Clock::time_point at) { return at >= from && at < to; }));
}

}  // namespace velomir::bench
