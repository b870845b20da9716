// The character cell of a font: how wide and how high one character is, as a factor of the font
// size. The one table of it, read by the interpreter (cursor and wrapping) and the engine alike,
// so that both place the same characters in the same cells.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace velto::gfxproto {

inline constexpr float kDefaultCellWidthFactor = 0.6f;
inline constexpr float kDefaultLineHeightFactor = 1.25f;

// Fonts whose characters are as wide as the font is high: the 8 x 8 fonts advance one em.
inline constexpr std::array<std::string_view, 4> kFullCellFonts{"IBM EGA 8x8", "IBM BIOS",
                                                                "Press Start 2P", "Silkscreen"};

// The cell width of a font is this factor times its size; names are compared exactly.
[[nodiscard]] constexpr float cell_width_factor(std::string_view font) {
    for (std::string_view name : kFullCellFonts)
        if (name == font) return 1.0f;
    return kDefaultCellWidthFactor;
}

// A cell dimension computed in 32-bit floats, truncated and saturating (NaN gives 0).
[[nodiscard]] constexpr std::int32_t cell_pixels(float value) {
    if (!(value > 0)) return 0;
    if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace velto::gfxproto
