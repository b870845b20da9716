// An 8-bit RGBA image, its scaling with a Lanczos filter of radius 3, and the reading and PNG
// encoding that the icon files of the packages share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::packager {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 4 bytes a pixel
};

// Scales to exactly width × height (the aspect ratio is not kept). Colours are filtered
// weighted by their alpha, so transparent pixels do not bleed into the edges.
[[nodiscard]] RgbaImage resize_lanczos3(const RgbaImage& image, int width, int height);

// Decodes the icon image (any format the image reader knows). Error: `Other` "failed to open
// icon: <why>".
[[nodiscard]] Result<RgbaImage> load_icon_image(const std::filesystem::path& icon);

// The image scaled to side × side and encoded as PNG; nothing when the encoding fails.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> square_png(const RgbaImage& image, int side);

}  // namespace velto::packager
