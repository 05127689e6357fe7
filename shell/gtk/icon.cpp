#include <gtk/gtk.h>

#include "shell/shell.hpp"

namespace velomir::shell {

std::optional<Icon> decode_png_icon(std::span<const unsigned char> png) {
  if (png.empty()) return std::nullopt;
  GBytes* bytes = g_bytes_new_static(png.data(), png.size());
  GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr);
  g_bytes_unref(bytes);
  if (!texture) return std::nullopt;

  Icon icon;
  icon.width = gdk_texture_get_width(texture);
  icon.height = gdk_texture_get_height(texture);
  icon.rgba.resize(static_cast<std::size_t>(icon.width) * icon.height * 4);
  // Straight (not premultiplied) alpha in R, G, B, A byte order.
  GdkTextureDownloader* downloader = gdk_texture_downloader_new(texture);
  gdk_texture_downloader_set_format(downloader, GDK_MEMORY_R8G8B8A8);
  gdk_texture_downloader_download_into(downloader, icon.rgba.data(),
                                       static_cast<gsize>(icon.width) * 4);
  gdk_texture_downloader_free(downloader);
  g_object_unref(texture);
  return icon;
}

}  // namespace velomir::shell
