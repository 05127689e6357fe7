#include "bench/screen_watch.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <thread>

namespace velomir::bench {

ScreenWatch::ScreenWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (!display_) throw std::runtime_error("cannot open display " + display);
}

ScreenWatch::~ScreenWatch() { XCloseDisplay(display_); }

int ScreenWatch::pixels_of(std::uint32_t rgb) {
  Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, root, &attributes);
  XImage* image = XGetImage(display_, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return 0;
  int found = 0;
  const bool packed = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                      image->green_mask == 0x00ff00 && image->blue_mask == 0x0000ff;
  for (int y = 0; y < image->height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x) {
      std::uint32_t colour = packed ? row[x] & 0xffffff
                                    : static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffff;
      found += colour == rgb;
    }
  }
  XDestroyImage(image);
  return found;
}

std::optional<Clock::time_point> ScreenWatch::wait_for_colour(std::uint32_t rgb, int count,
                                                              Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    // The moment is the grab's end: the frame was on screen by then.
    int found = pixels_of(rgb);
    Clock::time_point grabbed = Clock::now();
    if (found >= count) return grabbed;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

}  // namespace velomir::bench
