#include "icons/app_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velomir::icons {
namespace {

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string committed_png(int size) {
  return std::string(VELOMIR_ICONS_DIR) + "/hicolor/" + std::to_string(size) + "x" +
         std::to_string(size) + "/apps/com.fennivox.velomir.png";
}

TEST(AppIcon, EachEmbeddedSizeIsTheCommittedFileAndDecodesAtThatSize) {
  for (int size : kAppIconSizes) {
    std::span<const unsigned char> png = app_icon_png(size);
    EXPECT_EQ(std::vector<unsigned char>(png.begin(), png.end()), read_file(committed_png(size)))
        << size;

    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    ASSERT_NE(loader, nullptr);
    GError* error = nullptr;
    bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
                   gdk_pixbuf_loader_close(loader, &error);
    ASSERT_TRUE(written) << size << ": " << (error ? error->message : "");
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), size);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), size);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
    g_object_unref(loader);
  }
}

TEST(AppIcon, SizesNotEmbeddedGiveNothing) {
  for (int size : {0, -32, 16, 33, 256, 512}) EXPECT_TRUE(app_icon_png(size).empty()) << size;
}

}  // namespace
}  // namespace velomir::icons
