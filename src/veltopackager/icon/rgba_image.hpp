// An 8-bit RGBA image, its scaling with a Lanczos filter of radius 3, and the reading and PNG
// encoding that the icon files of the packages share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "veltobase/lanczos.hpp"
#include "veltobase/result.hpp"

namespace velto::packager {

// The scaling is the one of veltobase (lanczos.hpp).
using RgbaImage = RgbaPixels;
using velto::resize_lanczos3;

// Decodes the icon image (any format the image reader knows). Error: `Other` "failed to open
// icon: <why>".
[[nodiscard]] Result<RgbaImage> load_icon_image(const std::filesystem::path& icon);

// The image scaled to side × side and encoded as PNG; nothing when the encoding fails.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> square_png(const RgbaImage& image, int side);

}  // namespace velto::packager
