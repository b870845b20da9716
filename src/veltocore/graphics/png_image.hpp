// PNG on the interpreter side: the size in a PNG header (LOADPNG records it without decoding the
// image, which the engine does), and an encoder of 8-bit RGBA images (Aseprite sheets).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::core {

struct PngDimensions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PngDimensions&) const = default;
};

// Width and height from the header of a PNG given as padded standard Base64; nothing when the
// text is not Base64 or its bytes do not start with a PNG signature and an IHDR chunk.
[[nodiscard]] std::optional<PngDimensions> png_dimensions(std::string_view base64);

// `pixels` holds width x height RGBA pixels, row by row.
[[nodiscard]] Result<std::vector<std::uint8_t>> encode_png_rgba(
    std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height);

}  // namespace velto::core
