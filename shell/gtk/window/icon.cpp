#include <gtk/gtk.h>

#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/shell.hpp"

namespace velomir::shell {

std::optional<Icon> decode_png_icon(std::span<const unsigned char> png) {
  if (png.empty()) return std::nullopt;
  // GTK's own PNG decoder: no loader modules or MIME database from disk are involved.
  gtk::GBytesPtr bytes(g_bytes_new_static(png.data(), png.size()));
  gtk::GObjectPtr<GdkTexture> owned(gdk_texture_new_from_bytes(bytes.get(), nullptr));
  GdkTexture* texture = owned.get();
  if (!texture) return std::nullopt;

  Icon icon;
  icon.width = gdk_texture_get_width(texture);
  icon.height = gdk_texture_get_height(texture);
  const std::size_t pixels = static_cast<std::size_t>(icon.width) * icon.height;
  // Downloads come premultiplied, in the byte order B, G, R, A on little-endian machines
  // (cairo's ARGB32); icons want straight alpha in R, G, B, A order.
  std::vector<guint32> argb(pixels);
  gdk_texture_download(texture, reinterpret_cast<guchar*>(argb.data()), static_cast<gsize>(icon.width) * 4);
  icon.rgba.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    const guint32 value = argb[i];
    const unsigned alpha = value >> 24;
    auto straight = [alpha](unsigned channel) {
      return static_cast<unsigned char>(alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
    };
    icon.rgba[i * 4 + 0] = straight((value >> 16) & 0xFF);
    icon.rgba[i * 4 + 1] = straight((value >> 8) & 0xFF);
    icon.rgba[i * 4 + 2] = straight(value & 0xFF);
    icon.rgba[i * 4 + 3] = static_cast<unsigned char>(alpha);
  }
  return icon;
}

}  // namespace velomir::shell
