// The application icon as PNG files compiled into the executable, so the window
// gets its icon without any file being installed.
#pragma once

#include <array>
#include <span>

namespace velomir::icons {

// The pixel sizes embedded, smallest first.
inline constexpr std::array<int, 3> kAppIconSizes{32, 64, 128};

// The square PNG of `size` pixels, or an empty span for a size not embedded.
std::span<const unsigned char> app_icon_png(int size);

}  // namespace velomir::icons
