#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "shell/shell.hpp"

namespace velomir::shell {

std::optional<Icon> decode_png_icon(std::span<const unsigned char> png) {
  if (png.empty()) return std::nullopt;
  GInputStream* stream = g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
  GdkPixbuf* decoded = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  g_object_unref(stream);
  if (!decoded) return std::nullopt;
  // Straight (not premultiplied) alpha in R, G, B, A byte order, rows without padding.
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(decoded) ? g_object_ref(decoded)
                                                       : gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
  g_object_unref(decoded);

  Icon icon;
  icon.width = gdk_pixbuf_get_width(rgba);
  icon.height = gdk_pixbuf_get_height(rgba);
  const std::size_t row = static_cast<std::size_t>(icon.width) * 4;
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  icon.rgba.resize(row * icon.height);
  for (int y = 0; y < icon.height; ++y) {
    std::memcpy(icon.rgba.data() + row * y, pixels + static_cast<std::size_t>(stride) * y, row);
  }
  g_object_unref(rgba);
  return icon;
}

}  // namespace velomir::shell
