// Scaling an 8-bit RGBA image to an exact size with a Lanczos filter of radius 3 (the package
// icons, the emoji glyphs).
#pragma once

#include <cstdint>
#include <vector>

namespace velto {

struct RgbaPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 4 bytes a pixel
};

// Scales to exactly width × height (the aspect ratio is not kept). Colours are filtered
// weighted by their alpha, so transparent pixels do not bleed into the edges.
[[nodiscard]] RgbaPixels resize_lanczos3(const RgbaPixels& image, int width, int height);

}  // namespace velto
