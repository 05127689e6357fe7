// Defined in the source that the build generates from the committed PNG files.
#pragma once

#include <span>

namespace velomir::icons::embedded {

std::span<const unsigned char> png_32();
std::span<const unsigned char> png_64();
std::span<const unsigned char> png_128();

}  // namespace velomir::icons::embedded
