// decode_png_icon for the program on either engine, with libpng: the icon is decoded
// before an engine exists, and the Chromium engine's start loads no GTK for it.
#include <png.h>

#include "shell/shell.hpp"

namespace velomir::shell {

std::optional<Icon> decode_png_icon(std::span<const unsigned char> png) {
  if (png.empty()) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  // Straight alpha in R, G, B, A order, 8 bits a channel: the icon's own form.
  image.format = PNG_FORMAT_RGBA;
  Icon icon;
  icon.width = static_cast<int>(image.width);
  icon.height = static_cast<int>(image.height);
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return icon;
}

}  // namespace velomir::shell
