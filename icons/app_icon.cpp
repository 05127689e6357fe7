#include "icons/app_icon.hpp"

#include "icons/embedded_icons.hpp"

namespace velomir::icons {

std::span<const unsigned char> app_icon_png(int size) {
  switch (size) {
    case 32: return embedded::png_32();
    case 64: return embedded::png_64();
    case 128: return embedded::png_128();
    default: return {};
  }
}

}  // namespace velomir::icons
