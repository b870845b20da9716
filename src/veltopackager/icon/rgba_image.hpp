// An 8-bit RGBA image and its scaling with a Lanczos filter of radius 3.
#pragma once

#include <cstdint>
#include <vector>

namespace velto::packager {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 4 bytes a pixel
};

// Scales to exactly width × height (the aspect ratio is not kept). Colours are filtered
// weighted by their alpha, so transparent pixels do not bleed into the edges.
[[nodiscard]] RgbaImage resize_lanczos3(const RgbaImage& image, int width, int height);

}  // namespace velto::packager
